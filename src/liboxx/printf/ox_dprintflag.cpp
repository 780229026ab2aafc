#include "liboxx/liboxx.h"

int ox_dprintflag(int fd, const char *flag, va_list *va)
{
    int i = 1;

    if (ox_skipflag(flag) == 0)
        return -1;
    while (ox_isdigit(flag[i]))
        i++;
    return ox_dprintarg(fd, flag[i], va);
}
