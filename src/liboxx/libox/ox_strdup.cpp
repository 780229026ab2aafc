#include "liboxx/liboxx.h"

char *ox_strdup(const char *s)
{
    const size_t n = ox_strlen(s);
    char *d = static_cast<char *>(ox_calloc(n + 1, 1));

    if (!d)
        return nullptr;
    ox_memcpy(d, s, n);
    return d;
}
