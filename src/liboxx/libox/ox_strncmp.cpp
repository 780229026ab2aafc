/*
 * Compares up to n bytes, stopping at a difference or at the end of the strings; the sign of the
 * result gives the order.
 */
#include "liboxx/liboxx.h"

int ox_strncmp(const char *s1, const char *s2, size_t n)
{
    size_t i = 0;

    if (n == 0)
        return 0;
    // Stopping at n - 1 leaves i on a byte the return may read; an n of 0 would wrap here.
    while (s1[i] == s2[i] && s1[i] && s2[i] && i < n - 1)
        i++;
    // Unsigned bytes, unlike ox_strcmp.
    return static_cast<unsigned char>(s1[i]) - static_cast<unsigned char>(s2[i]);
}
