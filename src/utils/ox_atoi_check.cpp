// The numeric test of exit's argument.
#include <climits>

#include "builtins/builtins.h"

// Blanks only, or nothing at all, count as the number 0.
int ox_atoi_check(const char *nptr)
{
    while (ox_isspace(*nptr))
        ++nptr;
    const char *sign = nptr;
    if (*nptr == '+' || *nptr == '-')
        ++nptr;
    // INT_MIN's magnitude is one more than INT_MAX.
    const unsigned long long limit = *sign == '-' ? 1ULL + INT_MAX : INT_MAX;
    const char *end = nptr;
    if (ox_digits(nptr, limit, &end) > limit)
        return 2;
    if (*end != '\0')
        return 1;
    if (end > sign && (end[-1] == '-' || end[-1] == '+'))
        return 1;
    return 0;
}
