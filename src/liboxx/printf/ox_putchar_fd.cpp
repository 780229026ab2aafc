/*
 * Adds one byte to out; the 1 returned says nothing of write errors.
 */
#include "liboxx/liboxx.h"

int ox_putchar_fd_p(t_ox_out *out, char c)
{
    ox_out_add(out, &c, 1);
    return 1;
}
