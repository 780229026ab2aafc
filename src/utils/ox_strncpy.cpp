#include "line.h"

// Copies exactly n bytes, terminators included; writes none of its own.
size_t ox_strncpy(char *dst, const char *src, size_t n)
{
    for (size_t i = 0; i < n; i++)
        dst[i] = src[i];
    return n;
}
