/*
 * Frees the first len entries, then the table, and returns null so that a failing caller can
 * return the call itself.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

void *ox_cancel(void **tab, size_t len)
{
    if (!tab)
        return nullptr;
    for (size_t i = 0; i < len; i++)
        free(tab[i]);
    free(tab);
    return nullptr;
}
