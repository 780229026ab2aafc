// The numeric test of exit's argument.
#include <climits>

#include "builtins/builtins.h"

namespace
{

int ox_isspace(char c)
{
    return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

} // namespace

// Blanks only, or nothing at all, count as the number 0.
int ox_atoi_check(const char *nptr)
{
    size_t i = 0;
    while (ox_isspace(nptr[i]))
        ++i;
    long long sign = 1;
    if (nptr[i] == '+' || nptr[i] == '-') {
        if (nptr[i] == '-')
            sign = -1;
        ++i;
    }
    // Checked after every digit, so the 64-bit value never overflows.
    long long value = 0;
    for (; ox_isdigit(nptr[i]); ++i) {
        value = value * 10 + (nptr[i] - '0');
        if (sign * value > INT_MAX || sign * value < INT_MIN)
            return 2;
    }
    if (nptr[i] != '\0')
        return 1;
    if (i > 0 && (nptr[i - 1] == '-' || nptr[i - 1] == '+'))
        return 1;
    return 0;
}
