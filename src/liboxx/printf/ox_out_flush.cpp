/*
 * Empties the buffer into fd; once an error is recorded, bytes are dropped unwritten.
 */
#include <cerrno>

#include "liboxx/liboxx.h"

void ox_out_flush(t_ox_out *out)
{
    if (out->len > 0 && out->error == 0 && ox_write_all(out->fd, out->buf, out->len) < out->len)
        out->error = errno != 0 ? errno : EIO;
    out->len = 0;
}
