// Opening and testing the files named by redirections.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "reader.h"
#include "redir.h"
#include "signals.h"
#include "source.h"

namespace
{

// An open can wait for ever (a FIFO nobody opens from the other end). At a
// terminal Ctrl-C ends that wait: the key's handler is made to interrupt
// the open instead of letting it start again; any other signal lets it go
// on. Elsewhere SIGINT keeps its default and ends the shell. -1 with errno
// EINTR when Ctrl-C interrupted it.
int ox_open(const char *path, int flags, mode_t mode)
{
    if (!ox_source()->reads_terminal)
        return open(path, flags, mode);
    struct sigaction keys;
    struct sigaction once;
    sigaction(SIGINT, nullptr, &keys);
    once = keys;
    once.sa_flags &= ~SA_RESTART;
    sigaction(SIGINT, &once, nullptr);
    const unsigned long before = ox_ctrlc_count();
    int fd = open(path, flags, mode);
    while (fd == -1 && errno == EINTR && ox_ctrlc_count() == before)
        fd = open(path, flags, mode);
    const int err = errno;
    sigaction(SIGINT, &keys, nullptr);
    errno = err;
    return fd;
}

// A target that opens but takes no write (a full device, say) is as unusable
// as one that does not open, so both get the same words.
int ox_open_target(const char *path, int flags)
{
    const int fd = ox_open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);

    if (fd == -1 && errno == EINTR)
        return kInterrupted;
    if (fd != -1 && write(fd, "", 0) != -1)
        return fd;
    ox_eprintf("tindle: %s: Permission denied\n", path);
    if (fd != -1)
        close(fd);
    return kNoFd;
}

} // namespace

int ox_file_is_writable(const char *path)
{
    return ox_open_target(path, O_TRUNC);
}

int ox_file_is_appendable(const char *path)
{
    return ox_open_target(path, O_APPEND);
}

int ox_file_open_readable(const char *path)
{
    char probe;
    const int fd = ox_open(path, O_RDONLY | O_CLOEXEC, 0);

    if (fd == -1 && errno == EINTR)
        return kInterrupted;
    if (fd == -1) {
        ox_eprintf("tindle: %s: No such file or directory\n", path);
        return kNoFd;
    }
    // A directory opens but refuses even an empty read.
    if (read(fd, &probe, 0) == -1) {
        ox_eprintf("tindle: %s: Permission denied\n", path);
        close(fd);
        return kNoFd;
    }
    return fd;
}

int ox_file_is_readable(const char *path)
{
    const int fd = ox_file_open_readable(path);
    if (fd < 0)
        return 0;
    close(fd);
    return 1;
}

int ox_file_is_executable(const char *path)
{
    return access(path, X_OK) == 0;
}
