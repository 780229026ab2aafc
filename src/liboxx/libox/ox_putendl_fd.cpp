/*
 * Gathers a string and its newline in a stack buffer so that a short line leaves in one write; a
 * null string writes nothing, not even the newline.
 */
#include "liboxx/liboxx.h"

void ox_putendl_fd(const char *s, int fd)
{
    char buf[kOxOutSize];
    t_ox_out out;

    if (!s)
        return;
    ox_out_start(&out, fd, buf, sizeof buf);
    ox_out_add(&out, s, ox_strlen(s));
    ox_out_add(&out, "\n", 1);
    ox_out_flush(&out);
}
