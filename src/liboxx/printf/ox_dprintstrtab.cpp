#include "liboxx/liboxx.h"

int ox_dprintstrtab(int fd, char **tab)
{
    int n = 0;

    if (!tab)
        return 0;
    for (; *tab; tab++) {
        n += ox_putstr_fd_p(fd, *tab);
        n += ox_putchar_fd_p(fd, '\n');
    }
    return n;
}
