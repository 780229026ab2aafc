// A second user for the tests that need someone else than the shell's user: nobody, whom the
// tests become in a forked child, or start the shell as, where they run as root.
#pragma once

#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace other
{

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs `what` in a forked child that has become nobody; true when it returned true there.
inline bool as_nobody(const std::function<bool()> &what)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const bool ok =
            setgroups(0, nullptr) == 0 && setgid(kNogroup) == 0 && setuid(kNobody) == 0 && what();
        _exit(ok ? 0 : 1);
    }
    int ws;
    return pid > 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws) && WEXITSTATUS(ws) == 0;
}

// The program that starts the shell as nobody, when the tests run as root and have it.
inline const char *setpriv_program()
{
    const char *path = "/usr/bin/setpriv";
    return geteuid() == 0 && access(path, X_OK) == 0 ? path : nullptr;
}

} // namespace other
