#include "liboxx/liboxx.h"

void *ox_memcpy(void *dst, const void *src, size_t n)
{
    unsigned char *d = static_cast<unsigned char *>(dst);
    const unsigned char *s = static_cast<const unsigned char *>(src);

    for (size_t i = 0; i < n; i++)
        d[i] = s[i];
    return dst;
}
