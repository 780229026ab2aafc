#include "liboxx/liboxx.h"
#include "liboxx/ox_word.h"

// Each stage asks this of the whole line: a word at a time once aligned.
OX_WORD_READS_PAST_END char *ox_strchr(const char *s, int c)
{
    const char ch = static_cast<char>(c);

    while (!ox_word_aligned(s)) {
        if (*s == ch)
            return const_cast<char *>(s);
        if (!*s)
            return nullptr;
        s++;
    }
    while (ox_word_has_zero_or(*reinterpret_cast<const t_ox_word *>(s),
                               static_cast<unsigned char>(ch)) == 0)
        s += sizeof(t_ox_word);
    while (*s != ch) {
        if (!*s)
            return nullptr;
        s++;
    }
    // Like the C library's, the result may point into a caller's mutable text.
    return const_cast<char *>(s);
}
