#include "liboxx/liboxx.h"

#include <cstdlib>

void *ox_calloc(size_t nmemb, size_t size)
{
    // The product wraps; dividing it back reveals the overflow.
    if (nmemb != 0 && nmemb * size / nmemb != size)
        return nullptr;
    void *p = malloc(nmemb * size);
    if (!p)
        return nullptr;
    ox_bzero(p, nmemb * size);
    return p;
}
