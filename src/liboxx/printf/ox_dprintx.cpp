/*
 * Gives n in lowercase hexadecimal, without a prefix, by way of ox_dprintul_base.
 */
#include "liboxx/liboxx.h"

int ox_dprintx(int fd, unsigned int n)
{
    return ox_dprintul_base(fd, n, "0123456789abcdef");
}
