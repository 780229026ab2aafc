/*
 * Prepares a forked child and replaces it with the program under test, then lets the parent
 * interpret the result. The caller forks, and the child calls exec_child, which does not return.
 * The parent can poll with sleeping_child until a process below the given one is blocked, and
 * passes the status from waitpid to decode_status.
 */
#include "child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace child
{

void exec_child(const Setup &s)
{
    if (s.new_session)
        setsid();
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    // Ignored signals stay ignored across execve, so they are reset here. The calls for SIGKILL
    // and SIGSTOP fail harmlessly.
    for (int sig = 1; sig < NSIG; sig++)
        sigaction(sig, &dfl, nullptr);
    if (s.ignored != nullptr) {
        struct sigaction ign = dfl;
        ign.sa_handler = SIG_IGN;
        for (const int sig : *s.ignored)
            sigaction(sig, &ign, nullptr);
    }
    // The signal mask also survives execve.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(s.dir) != 0)
        _exit(125);
    const int wanted[] = {s.in, s.out, s.err};
    for (int fd = 0; fd < 3; fd++) {
        if (wanted[fd] >= 0 && dup2(wanted[fd], fd) < 0)
            _exit(125);
    }
    // Must follow the dup2 calls, whose sources may be 3 or above.
    close_range(3, ~0U, 0);
    if (s.limits != nullptr) {
        for (const auto &[resource, value] : *s.limits) {
            const rlimit lim = {value, value};
            if (setrlimit(resource, &lim) != 0)
                _exit(125);
        }
    }
    // Comes after the dup2 calls, so a descriptor listed here ends up closed even if it was
    // redirected.
    if (s.closed != nullptr) {
        for (const int fd : *s.closed)
            close(fd);
    }
    execve(s.path, s.argv, s.envp);
    const char msg[] = ": cannot execute the shell\n";
    ssize_t ignored = write(2, s.who, std::strlen(s.who));
    ignored = write(2, msg, sizeof msg - 1);
    (void)ignored;
    _exit(127);
}

int decode_status(int ws)
{
    if (WIFEXITED(ws))
        return WEXITSTATUS(ws);
    // SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(ws))
        return 128 + WTERMSIG(ws);
    return -1;
}

pid_t sleeping_child(pid_t parent, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream f(e.path() / "stat");
            std::string stat;
            if (!f || !std::getline(f, stat))
                continue;
            // The command name may itself contain spaces or parentheses, so parsing starts after
            // the last one: "42 (a) b) S 7" yields state S and parent 7.
            const auto paren = stat.rfind(')');
            int ppid = 0;
            char state = 0;
            if (paren != std::string::npos &&
                std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == parent && state == 'S')
                return std::stoi(e.path().filename().string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

} // namespace child
