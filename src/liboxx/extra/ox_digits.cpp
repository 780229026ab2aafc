#include "liboxx/liboxx.h"

// Stops growing once past limit, so no number of digits can overflow.
unsigned long long ox_digits(const char *s, unsigned long long limit, const char **end)
{
    unsigned long long value = 0;

    for (; ox_isdigit(*s); s++)
        if (value <= limit)
            value = value * 10 + static_cast<unsigned long long>(*s - '0');
    *end = s;
    return value > limit ? limit + 1 : value;
}
