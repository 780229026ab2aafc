// Test helpers for liboxx: catch what a routine writes, one message per write(),
// and measure the heap to prove that blocks are released.
#pragma once

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

struct OxWritten {
    std::string bytes;
    int writes = 0;
    int result = 0;
};

// Runs call(fd) with fd the sending end of a SOCK_SEQPACKET pair: every write()
// arrives as one message, so the messages counted are the writes made.
inline OxWritten ox_capture(const std::function<int(int)> &call)
{
    OxWritten out;
    int sv[2];

    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0) {
        out.writes = -1;
        return out;
    }
    std::thread reader([&out, fd = sv[1]] {
        char buf[256];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 5000) > 0) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            out.bytes.append(buf, static_cast<size_t>(n));
            out.writes++;
        }
    });
    out.result = call(sv[0]);
    close(sv[0]);
    reader.join();
    close(sv[1]);
    return out;
}

// The same with a fixed descriptor (1 or 2) pointed at the pair for the call.
inline OxWritten ox_capture_fd(int target, const std::function<int()> &call)
{
    return ox_capture([target, &call](int fd) {
        const int saved = dup(target);
        dup2(fd, target);
        const int r = call();
        dup2(saved, target);
        close(saved);
        return r;
    });
}

// Bytes held by live heap blocks. Blocks above the thread cache's limit go
// straight back to the arena when freed, so tests measure with big blocks.
inline size_t ox_heap_in_use()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

constexpr size_t kOxBigBlock = 4096;
