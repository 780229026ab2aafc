/*
 * Prints a signed number as an optional minus sign followed by its magnitude in the digits of
 * base.
 */
#include "liboxx/liboxx.h"

int ox_dprintl_base(t_ox_out *out, long long n, const char *base)
{
    int sign = 0;
    unsigned long long magnitude = static_cast<unsigned long long>(n);

    if (!base)
        return -1;
    if (n < 0) {
        sign = ox_putchar_fd_p(out, '-');
        // Negated as unsigned, because the magnitude of LLONG_MIN does not fit a long long.
        magnitude = 0ull - magnitude;
    }
    const int count = sign + ox_dprintul_base(out, magnitude, base);
    // A total below 1 is reported as -1.
    return count < 1 ? -1 : count;
}
