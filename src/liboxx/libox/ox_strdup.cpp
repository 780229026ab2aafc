#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_strdup(const char *s)
{
    const size_t n = ox_strlen(s) + 1;
    // Every byte is copied, the end included: nothing to clear first.
    char *d = static_cast<char *>(malloc(n));

    if (!d)
        return nullptr;
    ox_memcpy(d, s, n);
    return d;
}
