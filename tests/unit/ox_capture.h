// The unit tests' one way to catch what is written to a descriptor: every
// write() arrives as one message, so the writes made are counted too. Also
// a measure of the heap, to prove that blocks are released.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

struct OxWritten {
    std::string bytes;
    std::vector<std::string> pieces; // what each write() wrote
    int writes = 0; // pieces.size(); -1: the capture failed, or a holder kept it past kOxLinger
    int result = 0; // what the call returned (0 for a call that returns nothing)
};

// How long the reader waits, once the call has returned, for processes it
// started that still hold the descriptor.
constexpr std::chrono::seconds kOxLinger{20};

// Runs call(fd) with fd the sending end of a SOCK_SEQPACKET pair, close-on-exec
// like every descriptor the shell opens. A call that hands fd to an owner that
// closes it gives it a copy (F_DUPFD_CLOEXEC); children that inherit a copy on
// 0, 1 or 2 are waited for until they close it.
inline OxWritten ox_capture(const std::function<int(int)> &call)
{
    OxWritten out;
    int sv[2];

    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
        out.writes = -1;
        return out;
    }
    // Room for the longest single write a test makes.
    const int room = 1 << 20;
    setsockopt(sv[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    std::atomic<bool> returned{false};
    std::thread reader([&out, &returned, fd = sv[1]] {
        std::vector<char> buf(1 << 20);
        auto since = std::chrono::steady_clock::now();
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, 100);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                out.writes = -1;
                return;
            }
            if (ready == 0) {
                if (!returned)
                    since = std::chrono::steady_clock::now();
                else if (std::chrono::steady_clock::now() - since > kOxLinger) {
                    out.writes = -1;
                    return;
                }
                continue;
            }
            const ssize_t n = recv(fd, buf.data(), buf.size(), MSG_TRUNC);
            // While the call runs its own end is open: a 0 is an empty write,
            // not the end.
            if (n == 0 && returned)
                return;
            if (n < 0 || static_cast<size_t>(n) > buf.size()) {
                out.writes = -1;
                return;
            }
            out.pieces.emplace_back(buf.data(), static_cast<size_t>(n));
            out.bytes += out.pieces.back();
            out.writes++;
        }
    });
    out.result = call(sv[0]);
    returned = true;
    close(sv[0]);
    reader.join();
    close(sv[1]);
    return out;
}

// The same with a fixed descriptor (0 to 2) pointed at the pair for the call.
template <class Call> OxWritten ox_capture_fd(int target, Call &&call)
{
    return ox_capture([target, &call](int fd) {
        const int saved = fcntl(target, F_DUPFD_CLOEXEC, 3);
        dup2(fd, target);
        int r = 0;
        if constexpr (std::is_void_v<std::invoke_result_t<Call>>)
            call();
        else
            r = call();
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
