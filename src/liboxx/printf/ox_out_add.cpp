#include "liboxx/liboxx.h"

void ox_out_add(t_ox_out *out, const char *s, size_t n)
{
    if (out->len + n > kOxOutSize)
        ox_out_flush(out);
    // What would fill the buffer by itself goes out at once, uncopied.
    if (n >= kOxOutSize) {
        if (out->error == 0 && ox_write_all(out->fd, s, n) < n)
            out->error = 1;
        return;
    }
    for (size_t i = 0; i < n; i++)
        out->buf[out->len + i] = s[i];
    out->len += n;
}
