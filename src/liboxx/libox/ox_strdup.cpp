#include "liboxx/liboxx.h"

char *ox_strdup(const char *s)
{
    const size_t n = ox_strlen(s);
    char *d = static_cast<char *>(ox_calloc(n + 1, 1));

    if (!d)
        return nullptr;
    for (size_t i = 0; i < n; i++)
        d[i] = s[i];
    return d;
}
