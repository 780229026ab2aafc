/*
 * Closes a line's descriptor once: a repeated call finds kNoFd and returns.
 */
#include <unistd.h>

#include "tindle.h"

void ox_close_line_fd(int *fd)
{
    if (!ox_line_fd(*fd))
        return;
    close(*fd);
    *fd = kNoFd;
}
