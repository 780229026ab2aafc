/*
 * Prints a pointer as "0x" and lower-case hexadecimal digits, returning the sum of both results,
 * or as "(nil)" when it is null.
 */
#include "liboxx/liboxx.h"

int ox_dprintptr(t_ox_out *out, void *ptr)
{
    if (!ptr)
        return ox_putstr_fd_p(out, "(nil)");
    const int prefix = ox_putstr_fd_p(out, "0x");
    return prefix +
           ox_dprintul_base(out, reinterpret_cast<unsigned long long>(ptr), "0123456789abcdef");
}
