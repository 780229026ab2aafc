/*
 * Grows a heap buffer by doubling its capacity and moving the bytes in use to a new block.
 */
#include <cstdlib>

#include "liboxx/liboxx.h"

int ox_reserve(char **buf, size_t len, size_t *cap, size_t need)
{
    if (need <= *cap)
        return 0;
    size_t grown_cap = *cap != 0 ? *cap : 128;
    // From a capacity of 128, a need of 300 goes through 256 to 512.
    while (grown_cap < need)
        grown_cap *= 2;
    char *grown = static_cast<char *>(malloc(grown_cap));
    if (grown == nullptr)
        return 1;
    // With len 0 a null *buf will do: nothing is copied, and free accepts null.
    ox_memcpy(grown, *buf, len);
    free(*buf);
    *buf = grown;
    *cap = grown_cap;
    return 0;
}
