/*
 * Measures the conversion at str: 0 for none, -1 for a bare final '%', else its length, 4 for
 * "%12d".
 */
#include "liboxx/liboxx.h"

int ox_skipflag(const char *str)
{
    int i = 1;

    if (str[0] != '%')
        return 0;
    if (str[1] == '\0')
        return -1;
    while (ox_isdigit(str[i]))
        i++;
    if (ox_isarg(str[i]))
        return i + 1;
    return 0;
}
