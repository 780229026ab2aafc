#include "liboxx/liboxx.h"

int ox_strcmp(const char *s1, const char *s2)
{
    size_t i = 0;

    while (s1[i] == s2[i] && s1[i])
        i++;
    // Signed bytes on purpose: a byte of 128 or more sorts before ASCII, which the
    // environment list's order relies on.
    return static_cast<signed char>(s1[i]) - static_cast<signed char>(s2[i]);
}
