#include "liboxx/liboxx.h"

int ox_atoi(const char *nptr)
{
    // Unsigned so that overflow wraps instead of being undefined.
    unsigned int result = 0;
    bool negative = false;

    while (ox_isspace(*nptr))
        nptr++;
    if (*nptr == '+' || *nptr == '-')
        negative = *nptr++ == '-';
    while (ox_isdigit(*nptr))
        result = result * 10 + static_cast<unsigned int>(*nptr++ - '0');
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);
}
