/*
 * Sets up an empty writer over the caller's buffer, which must outlive it.
 */
#include "liboxx/liboxx.h"

void ox_out_start(t_ox_out *out, int fd, char *buf, size_t cap)
{
    out->fd = fd;
    out->len = 0;
    out->error = 0;
    out->cap = cap;
    out->buf = buf;
    out->write = nullptr;
}
