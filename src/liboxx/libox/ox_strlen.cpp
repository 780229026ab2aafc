/*
 * Measures a string a word at a time once the address is aligned; a null string counts as 0.
 */
#include "liboxx/liboxx.h"
#include "liboxx/ox_word.h"

OX_WORD_READS_PAST_END size_t ox_strlen(const char *s)
{
    if (!s)
        return 0;
    const char *p = s;
    // At most seven single steps lead to an aligned address.
    while (!ox_word_aligned(p)) {
        if (!*p)
            return static_cast<size_t>(p - s);
        p++;
    }
    while (ox_word_has_zero(*reinterpret_cast<const t_ox_word *>(p)) == 0)
        p += sizeof(t_ox_word);
    // The word that stopped the loop holds the end, so this finds it within eight bytes.
    while (*p)
        p++;
    return static_cast<size_t>(p - s);
}
