/*
 * Cuts a string at runs of c into a heap table of heap strings ended by a null entry. One pass
 * counts the pieces so that the table is allocated once, and a second pass copies them. Separators
 * that repeat or stand at either end make no empty piece: ",,a,b," gives "a" and "b".
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

namespace
{

size_t ox_seglen(const char *s, char c)
{
    size_t count = 0;

    while (*s) {
        while (*s == c)
            s++;
        // False after trailing separators, which would otherwise count as one more piece.
        if (*s) {
            count++;
            while (*s && *s != c)
                s++;
        }
    }
    return count;
}

char **ox_segsplitter(char **tab, const char *s, char c, size_t count)
{
    size_t pos = 0;

    // count must come from ox_seglen with the same s and c, or the walk would run out of pieces.
    for (size_t index = 0; index < count; index++) {
        while (s[pos] == c)
            pos++;
        const size_t start = pos;
        while (s[pos] && s[pos] != c)
            pos++;
        tab[index] = ox_substr(s, static_cast<unsigned int>(start), pos - start);
        // Only the entries before index are set, so only those are freed, along with the table.
        if (!tab[index])
            return static_cast<char **>(ox_cancel(reinterpret_cast<void **>(tab), index));
    }
    return tab;
}

} // namespace

char **ox_split(const char *s, char c)
{
    if (!s)
        return nullptr;
    const size_t count = ox_seglen(s, c);
    char **tab = static_cast<char **>(malloc((count + 1) * sizeof(char *)));
    if (!tab)
        return nullptr;
    tab[count] = nullptr;
    return ox_segsplitter(tab, s, c, count);
}
