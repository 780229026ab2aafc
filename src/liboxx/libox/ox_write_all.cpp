#include <cerrno>
#include <unistd.h>

#include "liboxx/liboxx.h"

size_t ox_write_all(int fd, const char *s, size_t n)
{
    size_t done = 0;

    while (done < n) {
        const ssize_t w = write(fd, s + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w == -1 && errno == EINTR)
            continue;
        // A write that takes nothing and says nothing would loop for ever.
        if (w == 0)
            errno = EIO;
        break;
    }
    return done;
}
