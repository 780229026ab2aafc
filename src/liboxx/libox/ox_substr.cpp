#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_substr(const char *s, unsigned int start, size_t len)
{
    if (!s)
        return nullptr;
    const size_t slen = ox_strlen(s);
    size_t n = start < slen ? slen - start : 0;
    if (n > len)
        n = len;
    char *d = static_cast<char *>(malloc(n + 1));
    if (!d)
        return nullptr;
    for (size_t i = 0; i < n; i++)
        d[i] = s[start + i];
    d[n] = '\0';
    return d;
}
