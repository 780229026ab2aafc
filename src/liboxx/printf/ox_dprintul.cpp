#include "liboxx/liboxx.h"

int ox_dprintul(int fd, unsigned long long n)
{
    return ox_dprintul_base(fd, n, "0123456789");
}
