/*
 * Joins two strings into a new heap block; a null operand gives null, and both operands stay the
 * caller's.
 */
#include "liboxx/liboxx.h"

char *ox_strjoin(const char *s1, const char *s2)
{
    if (!s1 || !s2)
        return nullptr;
    const size_t n1 = ox_strlen(s1);
    const size_t n2 = ox_strlen(s2);
    // The block comes cleared, so its last byte already ends the string and the loops copy no
    // terminator.
    char *d = static_cast<char *>(ox_calloc(n1 + n2 + 1, 1));
    if (!d)
        return nullptr;
    for (size_t i = 0; i < n1; i++)
        d[i] = s1[i];
    for (size_t i = 0; i < n2; i++)
        d[n1 + i] = s2[i];
    return d;
}
