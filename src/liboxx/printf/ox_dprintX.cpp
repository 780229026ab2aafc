/*
 * Prints n in upper-case hexadecimal by passing those digits to ox_dprintul_base, and returns its
 * result.
 */
#include "liboxx/liboxx.h"

int ox_dprint_upperx(t_ox_out *out, unsigned int n)
{
    return ox_dprintul_base(out, n, "0123456789ABCDEF");
}
