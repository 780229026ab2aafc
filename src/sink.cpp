#include "sink.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// The sink being written, and the name its memory file gets: a writer that
// has only its descriptor finds it here. The shell writes one at a time (a
// built-in's output, or a document).
t_sink *g_open = nullptr;
const char *g_name = "tindle";

t_sink *ox_sink_of(int fd)
{
    return g_open != nullptr && fd != kNoFd && g_open->write_fd == fd ? g_open : nullptr;
}

int ox_sink_failed(t_sink *sink, int err)
{
    if (sink->error == 0)
        sink->error = err;
    return sink->error;
}

// The data move into a memory file that takes the write end's place, so
// that the writer's descriptor stays valid. The pipe has no writer then:
// its data come out whole, to its end. 0, or the errno.
int ox_sink_to_memory(t_sink *sink)
{
    const int mem = memfd_create(g_name, MFD_CLOEXEC);
    if (mem == -1 || dup3(mem, sink->write_fd, O_CLOEXEC) == -1) {
        const int err = errno;
        if (mem != -1)
            close(mem);
        return ox_sink_failed(sink, err);
    }
    close(mem);
    sink->in_memory = 1;
    for (;;) {
        const ssize_t moved =
            splice(sink->read_fd, nullptr, sink->write_fd, nullptr, kSinkPipeMax, 0);
        if (moved == 0)
            break;
        if (moved == -1 && errno != EINTR)
            return ox_sink_failed(sink, errno);
    }
    ox_close_line_fd(&sink->read_fd);
    return 0;
}

// Writes n bytes through the sink: a full pipe (the write end says EAGAIN)
// grows, or its data move into the memory file, and the write goes on.
void ox_sink_write(t_sink *sink, t_ox_out *out, const char *s, size_t n)
{
    size_t done = ox_write_all(sink->write_fd, s, n);
    while (done < n && errno == EAGAIN && sink->error == 0) {
        const int size = fcntl(sink->write_fd, F_GETPIPE_SZ);
        if (sink->grown || size <= 0 || size >= kSinkPipeMax ||
            fcntl(sink->write_fd, F_SETPIPE_SZ, kSinkPipeMax) <= size) {
            if (ox_sink_to_memory(sink) != 0)
                break;
        }
        sink->grown = 1;
        done += ox_write_all(sink->write_fd, s + done, n - done);
    }
    if (done < n) {
        ox_sink_failed(sink, errno != 0 ? errno : EIO);
        out->error = sink->error;
    }
}

// The writer's way out towards the open sink.
void ox_sink_put(t_ox_out *out, const char *s, size_t n)
{
    t_sink *sink = ox_sink_of(out->fd);
    if (sink != nullptr)
        ox_sink_write(sink, out, s, n);
    else if (ox_write_all(out->fd, s, n) < n)
        out->error = errno != 0 ? errno : EIO;
}

} // namespace

int ox_sink_open(t_sink *sink, const char *name, int in_memory_at_once)
{
    *sink = {kNoFd, kNoFd, 0, 0, 0};
    g_name = name;
    int fds[2];
    // Only the shell's end is non-blocking: a full pipe says so at once.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        fcntl(fds[0], F_SETFL, 0);
        sink->read_fd = fds[0];
        sink->write_fd = fds[1];
    } else {
        const int err = errno;
        sink->write_fd = in_memory_at_once ? memfd_create(name, MFD_CLOEXEC) : -1;
        if (sink->write_fd == -1) {
            sink->write_fd = kNoFd;
            return err;
        }
        sink->in_memory = 1;
    }
    g_open = sink;
    return 0;
}

void ox_sink_writer(t_ox_out *out)
{
    if (ox_sink_of(out->fd) != nullptr)
        out->write = ox_sink_put;
}

int ox_sink_hand_over(t_sink *sink)
{
    if (g_open == sink)
        g_open = nullptr;
    if (sink->error != 0) {
        ox_sink_close(sink);
        return kNoFd;
    }
    if (!sink->in_memory) {
        ox_close_line_fd(&sink->write_fd);
        const int fd = sink->read_fd;
        sink->read_fd = kNoFd;
        return fd;
    }
    lseek(sink->write_fd, 0, SEEK_SET);
    const int fd = sink->write_fd;
    sink->write_fd = kNoFd;
    return fd;
}

void ox_sink_close(t_sink *sink)
{
    if (g_open == sink)
        g_open = nullptr;
    ox_close_line_fd(&sink->write_fd);
    ox_close_line_fd(&sink->read_fd);
}
