#include "liboxx/liboxx.h"

int ox_putstr_fd_p(int fd, const char *str)
{
    int n = 0;

    if (!str)
        str = "(null)";
    while (str[n])
        ox_putchar_fd_p(fd, str[n++]);
    return n;
}
