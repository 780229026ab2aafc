/*
 * Two fronts of ox_vdprintf, for descriptor 1 and for a given one; both return its result.
 */
#include "liboxx/liboxx.h"

int ox_printf(const char *format, ...)
{
    va_list va;

    va_start(va, format);
    const int n = ox_vdprintf(1, format, va);
    va_end(va);
    return n;
}

int ox_dprintf(int fd, const char *format, ...)
{
    va_list va;

    va_start(va, format);
    const int n = ox_vdprintf(fd, format, va);
    va_end(va);
    return n;
}
