/*
 * Joins two strings into a new heap block the caller frees.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_strjoin(const char *s1, const char *s2)
{
    if (!s1 || !s2)
        return nullptr;
    const size_t n1 = ox_strlen(s1);
    const size_t n2 = ox_strlen(s2);
    char *d = static_cast<char *>(malloc(n1 + n2 + 1));
    if (!d)
        return nullptr;
    ox_memcpy(d, s1, n1);
    // The one byte more is s2's terminator, which ends the result.
    ox_memcpy(d + n1, s2, n2 + 1);
    return d;
}
