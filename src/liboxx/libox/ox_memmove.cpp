#include "liboxx/liboxx.h"
#include "liboxx/ox_word.h"

#include <cstdint>

// Blocks that overlap: forwards when the bytes move down, backwards when
// they move up; a word at a time once the two are a word apart, so that no
// word read holds a byte already written.
void *ox_memmove(void *dst, const void *src, size_t n)
{
    unsigned char *d = static_cast<unsigned char *>(dst);
    const unsigned char *s = static_cast<const unsigned char *>(src);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(d);
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(s);
    constexpr size_t kWord = sizeof(t_ox_word);

    if (d == s)
        return dst;
    if (from + n <= to || to + n <= from)
        return ox_memcpy(dst, src, n);
    if (to < from) {
        size_t i = 0;
        if (from - to >= kWord)
            for (; i + kWord <= n; i += kWord)
                *reinterpret_cast<t_ox_word *>(d + i) = *reinterpret_cast<const t_ox_word *>(s + i);
        for (; i < n; i++)
            d[i] = s[i];
        return dst;
    }
    if (to - from >= kWord)
        for (; n >= kWord; n -= kWord)
            *reinterpret_cast<t_ox_word *>(d + n - kWord) =
                *reinterpret_cast<const t_ox_word *>(s + n - kWord);
    while (n-- > 0)
        d[n] = s[n];
    return dst;
}
