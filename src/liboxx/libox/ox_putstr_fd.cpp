#include "liboxx/liboxx.h"

void ox_putstr_fd(const char *s, int fd)
{
    if (!s)
        return;
    while (*s)
        ox_putchar_fd(*s++, fd);
}
