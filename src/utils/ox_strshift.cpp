#include "line.h"

// A negative shift drops that many characters from the front, in place; a
// shorter text stays as it is.
void ox_strshift(char *str, int shift)
{
    if (shift >= 0)
        return;
    const size_t k = -static_cast<size_t>(shift);
    const size_t len = ox_strlen(str);
    if (len < k)
        return;
    ox_memmove(str, str + k, len - k + 1);
}
