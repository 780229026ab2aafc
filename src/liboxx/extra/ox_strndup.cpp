#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_strndup(const char *src, size_t n)
{
    // An empty source gives no string at all, not an empty one.
    if (!*src)
        return nullptr;
    // n + 1 would wrap to 0: such a block could never be had anyway.
    if (n + 1 == 0)
        return nullptr;
    char *d = static_cast<char *>(malloc(n + 1));
    if (!d)
        return nullptr;
    // Measured first, then copied in one go; the rest of the block is
    // cleared as before, so a caller may still fill it up to n bytes.
    size_t len = 0;
    while (len < n && src[len])
        len++;
    ox_memcpy(d, src, len);
    ox_bzero(d + len, n + 1 - len);
    return d;
}
