// The output of the built-ins.
#include <cerrno>

#include "builtins/builtins.h"
#include "execution.h"

namespace
{

// 0 once all n bytes are out, else the errno of the write that refused.
int write_all(int fd, const char *s, size_t n)
{
    size_t done = ox_write_all(fd, s, n);
    while (done < n) {
        // The pipe to the next command is full: it grows, or the output
        // moves into a memory file.
        if (ox_spill(fd, errno) != 0)
            return errno;
        done += ox_write_all(fd, s + done, n - done);
    }
    return 0;
}

void flush(t_out *out)
{
    if (out->len > 0 && out->error == 0)
        out->error = write_all(out->fd, out->buf, out->len);
    out->len = 0;
}

} // namespace

void ox_out_init(t_out *out, int fd)
{
    out->fd = fd;
    out->error = 0;
    out->len = 0;
}

void ox_put(t_out *out, const char *s, size_t n)
{
    if (out->fd == kNoFd || out->error != 0)
        return;
    if (out->len + n > kOutSize)
        flush(out);
    // What would fill the buffer by itself goes out at once, uncopied.
    if (n >= kOutSize) {
        if (out->error == 0)
            out->error = write_all(out->fd, s, n);
        return;
    }
    for (size_t i = 0; i < n; i++)
        out->buf[out->len + i] = s[i];
    out->len += n;
}

void ox_put_str(t_out *out, const char *s)
{
    ox_put(out, s, ox_strlen(s));
}

int ox_out_end(t_out *out, const char *name)
{
    flush(out);
    if (out->error == 0)
        return 0;
    ox_eprintf("tindle: %s: write error: %s\n", name, ox_strerror(out->error));
    return 1;
}
