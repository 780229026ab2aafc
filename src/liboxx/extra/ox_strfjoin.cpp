#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_strfjoin(char *s1, char *s2)
{
    // Joined before anything is released, so a failure leaves both operands alive.
    char *joined = ox_strjoin(s1 ? s1 : "", s2 ? s2 : "");

    if (!joined)
        return nullptr;
    free(s1);
    free(s2);
    return joined;
}
