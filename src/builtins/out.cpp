// The output of the built-ins: the shell's buffered writer, and the sink
// when the output goes to the next command of a pipeline.
#include "builtins/builtins.h"
#include "sink.h"

void ox_out_init(t_out *out, int fd)
{
    ox_out_start(&out->w, fd, out->buf, kOutSize);
    ox_sink_writer(&out->w);
}

void ox_put(t_out *out, const char *s, size_t n)
{
    if (out->w.fd == kNoFd || out->w.error != 0)
        return;
    ox_out_add(&out->w, s, n);
}

void ox_put_str(t_out *out, const char *s)
{
    ox_put(out, s, ox_strlen(s));
}

int ox_out_end(t_out *out, const char *name)
{
    ox_out_flush(&out->w);
    if (out->w.error == 0)
        return 0;
    ox_eprintf("tindle: %s: write error: %s\n", name, ox_strerror(out->w.error));
    return 1;
}
