#include "liboxx/liboxx.h"
#include "liboxx/ox_word.h"

// A word at a time: the long lines and documents the shell copies go
// through here several times each.
void *ox_memcpy(void *dst, const void *src, size_t n)
{
    unsigned char *d = static_cast<unsigned char *>(dst);
    const unsigned char *s = static_cast<const unsigned char *>(src);
    size_t i = 0;

    for (; i + 4 * sizeof(t_ox_word) <= n; i += 4 * sizeof(t_ox_word)) {
        const t_ox_word *from = reinterpret_cast<const t_ox_word *>(s + i);
        t_ox_word *to = reinterpret_cast<t_ox_word *>(d + i);
        const t_ox_word a = from[0];
        const t_ox_word b = from[1];
        const t_ox_word c = from[2];
        const t_ox_word e = from[3];
        to[0] = a;
        to[1] = b;
        to[2] = c;
        to[3] = e;
    }
    for (; i + sizeof(t_ox_word) <= n; i += sizeof(t_ox_word))
        *reinterpret_cast<t_ox_word *>(d + i) = *reinterpret_cast<const t_ox_word *>(s + i);
    for (; i < n; i++)
        d[i] = s[i];
    return dst;
}
