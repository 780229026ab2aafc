/*
 * Finds the first byte equal to c by skipping whole words that lack it, then looking at single
 * bytes.
 */
#include "liboxx/liboxx.h"
#include "liboxx/ox_word.h"

// A word at a time, never past the n bytes.
void *ox_memchr(const void *s, int c, size_t n)
{
    const unsigned char *p = static_cast<const unsigned char *>(s);
    const unsigned char ch = static_cast<unsigned char>(c);
    // The byte repeated eight times: XOR with it turns a matching byte into 0, which the zero test
    // can detect.
    const unsigned long long spread = kOxWordOnes * ch;
    size_t i = 0;

    while (i + sizeof(t_ox_word) <= n &&
           ox_word_has_zero(*reinterpret_cast<const t_ox_word *>(p + i) ^ spread) == 0)
        i += sizeof(t_ox_word);
    // Handles both the word that stopped the loop above and a tail shorter than a word.
    for (; i < n; i++)
        if (p[i] == ch)
            return const_cast<unsigned char *>(p + i);
    return nullptr;
}
