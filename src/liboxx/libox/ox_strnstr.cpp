/*
 * Looks for little wholly within the first len bytes of big; an empty little matches at once.
 */
#include "liboxx/liboxx.h"

char *ox_strnstr(const char *big, const char *little, size_t len)
{
    const size_t n = ox_strlen(little);

    if (n == 0)
        return const_cast<char *>(big);
    // With len 5 and n 3 the last start tried is 2. i < len keeps len - i from wrapping.
    for (size_t i = 0; i < len && big[i] && n <= len - i; i++) {
        if (ox_strncmp(big + i, little, n) == 0)
            return const_cast<char *>(big + i);
    }
    return nullptr;
}
