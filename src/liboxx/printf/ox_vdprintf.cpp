#include "liboxx/liboxx.h"

namespace
{

int ox_dprintseg(int fd, const char *str)
{
    int n = 0;

    while (str[n] && ox_skipflag(str + n) == 0)
        ox_putchar_fd_p(fd, str[n++]);
    return n;
}

} // namespace

int ox_vdprintf(int fd, const char *format, va_list va)
{
    va_list args;
    int total = 0;

    if (!format)
        return -1;
    va_copy(args, va);
    while (*format) {
        const int skip = ox_skipflag(format);
        if (skip == 0) {
            const int n = ox_dprintseg(fd, format);
            format += n;
            total += n;
            continue;
        }
        // A trailing '%', bare or with digits only, is dropped: -1 marks the bare one,
        // a conversion closed by the terminator the other.
        if (skip < 0 || format[skip - 1] == '\0')
            break;
        const int n = ox_dprintflag(fd, format, &args);
        if (n == -1) {
            va_end(args);
            return -1;
        }
        format += skip;
        total += n;
    }
    va_end(args);
    return total;
}
