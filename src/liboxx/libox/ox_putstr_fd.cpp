/*
 * Writes a string straight from its own storage; null writes nothing, and the count written is
 * dropped.
 */
#include "liboxx/liboxx.h"

void ox_putstr_fd(const char *s, int fd)
{
    if (!s)
        return;
    ox_write_all(fd, s, ox_strlen(s));
}
