/*
 * Fills n bytes one at a time with the low byte of c, and returns s.
 */
#include "liboxx/liboxx.h"

void *ox_memset(void *s, int c, size_t n)
{
    unsigned char *p = static_cast<unsigned char *>(s);

    while (n--)
        *p++ = static_cast<unsigned char>(c);
    return s;
}
