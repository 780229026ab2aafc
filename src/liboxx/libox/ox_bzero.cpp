/*
 * Clears n bytes through ox_memset; an n of 0 touches nothing.
 */
#include "liboxx/liboxx.h"

void ox_bzero(void *s, size_t n)
{
    ox_memset(s, 0, n);
}
