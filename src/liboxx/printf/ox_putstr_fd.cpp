/*
 * Adds str, or "(null)" for a null pointer, and returns the length added.
 */
#include "liboxx/liboxx.h"

int ox_putstr_fd_p(t_ox_out *out, const char *str)
{
    if (!str)
        str = "(null)";
    const size_t n = ox_strlen(str);
    ox_out_add(out, str, n);
    return static_cast<int>(n);
}
