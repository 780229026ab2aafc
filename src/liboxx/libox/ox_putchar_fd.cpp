#include "liboxx/liboxx.h"

#include <unistd.h>

void ox_putchar_fd(char c, int fd)
{
    // Called from a signal handler: write() only, its result ignored.
    [[maybe_unused]] const ssize_t r = write(fd, &c, 1);
}
