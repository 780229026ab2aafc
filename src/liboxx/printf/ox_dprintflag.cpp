/*
 * Steps over the digits after the first byte of flag and dispatches on the letter behind them; the
 * digits are not passed on, so "%5d" prints as "%d".
 */
#include "liboxx/liboxx.h"

int ox_dprintflag(t_ox_out *out, const char *flag, va_list *va)
{
    int i = 1;

    if (ox_skipflag(flag) == 0)
        return -1;
    while (ox_isdigit(flag[i]))
        i++;
    return ox_dprintarg(out, flag[i], va);
}
