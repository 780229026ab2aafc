#include "liboxx/liboxx.h"

char *ox_strchr(const char *s, int c)
{
    const char ch = static_cast<char>(c);

    while (*s != ch) {
        if (!*s)
            return nullptr;
        s++;
    }
    // Like the C library's, the result may point into a caller's mutable text.
    return const_cast<char *>(s);
}
