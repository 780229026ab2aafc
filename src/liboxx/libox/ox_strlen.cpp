#include "liboxx/liboxx.h"

size_t ox_strlen(const char *s)
{
    size_t i = 0;

    if (!s)
        return 0;
    while (s[i])
        i++;
    return i;
}
