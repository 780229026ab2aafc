#include "liboxx/liboxx.h"

namespace
{

int ox_dprintseg(t_ox_out *out, const char *str)
{
    int n = 0;

    while (str[n] && ox_skipflag(str + n) == 0)
        n++;
    ox_out_add(out, str, static_cast<size_t>(n));
    return n;
}

} // namespace

// The whole message goes out in one write (or one per full buffer), so that
// two processes sharing a terminal do not interleave their messages byte by
// byte. The count is of the bytes made, whatever write() did with them.
int ox_vdprintf(int fd, const char *format, va_list va)
{
    va_list args;
    char buf[kOxOutSize];
    t_ox_out out;
    int total = 0;

    if (!format)
        return -1;
    ox_out_start(&out, fd, buf, sizeof buf);
    va_copy(args, va);
    while (*format) {
        const int skip = ox_skipflag(format);
        if (skip == 0) {
            const int n = ox_dprintseg(&out, format);
            format += n;
            total += n;
            continue;
        }
        // A trailing '%', bare or with digits only, is dropped: -1 marks the bare one,
        // a conversion closed by the terminator the other.
        if (skip < 0 || format[skip - 1] == '\0')
            break;
        const int n = ox_dprintflag(&out, format, &args);
        if (n == -1) {
            total = -1;
            break;
        }
        format += skip;
        total += n;
    }
    va_end(args);
    ox_out_flush(&out);
    return total;
}
