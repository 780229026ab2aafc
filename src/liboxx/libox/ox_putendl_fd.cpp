#include "liboxx/liboxx.h"

void ox_putendl_fd(const char *s, int fd)
{
    t_ox_out out;

    if (!s)
        return;
    out.fd = fd;
    out.len = 0;
    out.error = 0;
    ox_out_add(&out, s, ox_strlen(s));
    ox_out_add(&out, "\n", 1);
    ox_out_flush(&out);
}
