/*
 * Copies at most len bytes from start into a new heap string; a start at or past the end gives an
 * empty string.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_substr(const char *s, unsigned int start, size_t len)
{
    if (!s)
        return nullptr;
    const size_t slen = ox_strlen(s);
    // For "hello" with start 3 and len 10, n is 2.
    size_t n = start < slen ? slen - start : 0;
    if (n > len)
        n = len;
    char *d = static_cast<char *>(malloc(n + 1));
    if (!d)
        return nullptr;
    ox_memcpy(d, s + start, n);
    d[n] = '\0';
    return d;
}
