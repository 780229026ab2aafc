#include "line.h"

// A negative shift drops that many characters from the front, in place.
void ox_strshift(char *str, int shift)
{
    if (shift >= 0)
        return;
    const size_t k = -static_cast<size_t>(shift);
    // The copy below reads str[k - 1] first: a shorter text stays as it is.
    for (size_t i = 0; i < k; i++) {
        if (!str[i])
            return;
    }
    for (size_t i = 0; str[i + k - 1]; i++)
        str[i] = str[i + k];
}
