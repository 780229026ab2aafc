/*
 * Releases heap blocks named in a counted argument list, and tables of heap strings that end with
 * a null entry.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

void ox_freer_ultimate(size_t len, ...)
{
    va_list va;

    va_start(va, len);
    // len must match the pointers passed, since va_arg cannot tell where the list ends.
    while (len--)
        free(va_arg(va, void *));
    va_end(va);
}

void ox_freer_tab(char **tab)
{
    if (!tab)
        return;
    // The strings go before the table, which holds the only addresses used to reach them.
    for (size_t i = 0; tab[i]; i++)
        free(tab[i]);
    free(tab);
}

void ox_freer_tab_ultimate(size_t len, ...)
{
    va_list va;

    va_start(va, len);
    while (len--)
        ox_freer_tab(va_arg(va, char **));
    va_end(va);
}
