#include "liboxx/liboxx.h"

// A byte at a time: past the terminator the n bytes need not be there.
size_t ox_strnlen(const char *s, size_t n)
{
    size_t len = 0;

    while (len < n && s[len])
        len++;
    return len;
}
