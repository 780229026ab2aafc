/*
 * Writes a null-terminated table one string per line; the count returned includes the newlines.
 */
#include "liboxx/liboxx.h"

int ox_dprintstrtab(t_ox_out *out, char **tab)
{
    int n = 0;

    if (!tab)
        return 0;
    for (; *tab; tab++) {
        n += ox_putstr_fd_p(out, *tab);
        n += ox_putchar_fd_p(out, '\n');
    }
    return n;
}
