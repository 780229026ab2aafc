/*
 * Gives the index of the first c, or -1, also when c is the terminator.
 */
#include "line.h"

ssize_t ox_strnchr(const char *str, char c)
{
    for (ssize_t i = 0; str[i]; i++) {
        if (str[i] == c)
            return i;
    }
    return -1;
}
