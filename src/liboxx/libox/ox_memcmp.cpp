#include "liboxx/liboxx.h"

// The first differing byte decides, read unsigned.
int ox_memcmp(const void *s1, const void *s2, size_t n)
{
    const unsigned char *a = static_cast<const unsigned char *>(s1);
    const unsigned char *b = static_cast<const unsigned char *>(s2);

    for (; n > 0 && *a == *b; n--, a++, b++) {
    }
    return n > 0 ? *a - *b : 0;
}
