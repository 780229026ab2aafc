#include "liboxx/liboxx.h"

int ox_putchar_fd_p(int fd, char c)
{
    ox_putchar_fd(c, fd);
    return 1;
}
