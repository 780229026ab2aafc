/*
 * Sends bytes straight out until a first error stops all later ones.
 */
#include <cerrno>

#include "liboxx/liboxx.h"

void ox_out_write(t_ox_out *out, const char *s, size_t n)
{
    if (out->error != 0 || n == 0)
        return;
    if (out->write != nullptr)
        out->write(out, s, n);
    else if (ox_write_all(out->fd, s, n) < n)
        out->error = errno != 0 ? errno : EIO;
}
