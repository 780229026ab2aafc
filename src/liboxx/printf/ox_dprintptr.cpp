#include "liboxx/liboxx.h"

int ox_dprintptr(int fd, void *ptr)
{
    if (!ptr)
        return ox_putstr_fd_p(fd, "(nil)");
    const int prefix = ox_putstr_fd_p(fd, "0x");
    return prefix +
           ox_dprintul_base(fd, reinterpret_cast<unsigned long long>(ptr), "0123456789abcdef");
}
