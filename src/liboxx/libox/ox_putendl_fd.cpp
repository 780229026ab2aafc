#include "liboxx/liboxx.h"

void ox_putendl_fd(const char *s, int fd)
{
    if (!s)
        return;
    ox_putstr_fd(s, fd);
    ox_putchar_fd('\n', fd);
}
