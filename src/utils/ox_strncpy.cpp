#include "line.h"

// Copies exactly n bytes, terminators included; writes none of its own.
size_t ox_strncpy(char *dst, const char *src, size_t n)
{
    ox_memcpy(dst, src, n);
    return n;
}
