/*
 * Hands on the gathered bytes, then empties the buffer even after a failure.
 */
#include "liboxx/liboxx.h"

void ox_out_flush(t_ox_out *out)
{
    ox_out_write(out, out->buf, out->len);
    out->len = 0;
}
