/*
 * Formats to descriptor 2 through ox_vdprintf and returns its result.
 */
#include "liboxx/liboxx.h"

int ox_eprintf(const char *format, ...)
{
    va_list va;

    va_start(va, format);
    const int n = ox_vdprintf(2, format, va);
    va_end(va);
    return n;
}
