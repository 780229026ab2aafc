/*
 * Builds a new string, freed by the caller, with str[start] up to but excluding str[stop] replaced
 * by fill.
 */
#include <cstdlib>

#include "line.h"

char *ox_strreplace(const char *str, const char *fill, size_t start, size_t stop)
{
    const size_t len = ox_strlen(str);
    const size_t fill_len = ox_strlen(fill);
    // Needs start <= stop <= len; "abcd" with 1, 3 and "xyz" takes 4 + 3 - 2 + 1 = 6 bytes.
    char *out = static_cast<char *>(malloc(len + fill_len - (stop - start) + 1));

    if (out == nullptr)
        return nullptr;
    ox_strncpy(out, str, start);
    ox_strncpy(out + start, fill, fill_len);
    ox_strncpy(out + start + fill_len, str + stop, len - stop);
    out[start + fill_len + len - stop] = '\0';
    return out;
}
