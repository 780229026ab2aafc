#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_strndup(const char *src, size_t n)
{
    // An empty source gives no string at all, not an empty one.
    if (!*src)
        return nullptr;
    const size_t len = ox_strnlen(src, n);
    char *d = static_cast<char *>(malloc(len + 1));
    if (!d)
        return nullptr;
    ox_memcpy(d, src, len);
    d[len] = '\0';
    return d;
}
