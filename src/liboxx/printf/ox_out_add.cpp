#include "liboxx/liboxx.h"

void ox_out_add(t_ox_out *out, const char *s, size_t n)
{
    if (out->len + n > out->cap)
        ox_out_flush(out);
    // What would fill the buffer by itself goes out at once, uncopied.
    if (n >= out->cap) {
        ox_out_write(out, s, n);
        return;
    }
    ox_memcpy(out->buf + out->len, s, n);
    out->len += n;
}
