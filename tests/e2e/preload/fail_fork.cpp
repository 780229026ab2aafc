// Preloaded into the shell by the cases that need a full process table: every
// fork and vfork it makes fails as the kernel's would.
#include <cerrno>
#include <unistd.h>

extern "C" pid_t fork(void)
{
    errno = EAGAIN;
    return -1;
}

extern "C" pid_t vfork(void)
{
    errno = EAGAIN;
    return -1;
}
