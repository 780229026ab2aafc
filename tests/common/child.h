// Starting the built shell in a forked child and reading how it ended, shared by the
// end-to-end runner and the terminal driver.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace child
{

// What the child sets up before it becomes the shell; all of it made before fork.
struct Setup {
    const char *dir = nullptr; // working directory
    const char *path = nullptr;
    char *const *argv = nullptr;
    char *const *envp = nullptr;
    int in = -1, out = -1, err = -1; // put on 0, 1 and 2; -1 leaves the descriptor as it is
    bool new_session = false;        // setsid(), so that a kill of the group reaches every program
    const std::vector<int> *ignored = nullptr;                   // signals ignored at the start
    const std::vector<std::pair<int, rlim_t>> *limits = nullptr; // soft and hard
    const std::vector<int> *closed = nullptr;                    // among 0, 1 and 2
    const char *who = "test"; // names the caller when execve fails
};

// In the forked child: every signal to its default (but the ignored ones), none blocked,
// the directory, the descriptors (3 and up closed), the limits, then execve. Only
// async-signal-safe calls, and never a return: 125 when the setup fails, 127 when execve does.
[[noreturn]] void exec_child(const Setup &s);

// Exit code, or 128+N after signal N; -1 for anything else.
int decode_status(int ws);

// A process as /proc shows it.
struct Proc {
    pid_t pid = -1;
    char state = 0;
    pid_t ppid = 0;
    pid_t session = 0;
    std::string comm;
};

// Every process whose stat could be read; one that ended meanwhile is left out.
std::vector<Proc> processes();

// The number of the system call `pid` waits in, or -1.
long waiting_call(pid_t pid);

// A child of `parent` that sleeps (blocked in a read, as a document's reader
// is), or -1 after timeout_ms.
pid_t sleeping_child(pid_t parent, int timeout_ms);

} // namespace child
