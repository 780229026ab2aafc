/*
 * Writes n in decimal by giving ox_dprintul_base the ten digits.
 */
#include "liboxx/liboxx.h"

int ox_dprintul(t_ox_out *out, unsigned long long n)
{
    return ox_dprintul_base(out, n, "0123456789");
}
