// The gateway for children: start-up settling, forking, and the child's side.
#include "process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reader.h"
#include "tindle.h"

namespace
{

constexpr int kMaxSignal = 64;

// The signals the shell may set itself: here at start, or for a terminal.
constexpr int kTouched[] = {SIGINT, SIGQUIT, SIGCHLD, SIGXFSZ, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};

unsigned long long g_start_ignored = 0;
t_child_setup g_setup = {0, 0};
bool g_setup_made = false;
unsigned long g_children = 0;

constexpr unsigned long long bit(int sig)
{
    return 1ULL << (sig - 1);
}

// glibc keeps the first two real-time signals for itself.
bool is_reserved(int sig)
{
    return sig >= 32 && sig < SIGRTMIN;
}

int ignored_at_start(int sig)
{
    struct sigaction old;
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

// A closed 0, 1 or 2 would be taken by the first file the shell opens: its
// output would land in a redirection's target, or a pipe end would be held
// as standard error by every program.
void open_standard_fds(void)
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null != -1 && null != fd)
            close(null);
    }
}

} // namespace

void ox_process_init(void)
{
    open_standard_fds();
    g_start_ignored = 0;
    g_setup_made = false;
    for (int sig = 32; sig < SIGRTMIN; ++sig)
        if (ox_kernel_sig_ignored(sig))
            g_start_ignored |= bit(sig);
    for (const int sig : kTouched)
        if (ignored_at_start(sig))
            g_start_ignored |= bit(sig);
    // Ignored, the kernel would reap the children before waitpid reads them.
    signal(SIGCHLD, SIG_DFL);
    // A file-size limit must not kill the shell for a memory file of its own:
    // the write fails instead and is reported.
    signal(SIGXFSZ, SIG_IGN);
}

// Made at the first child, once the shell has set its own dispositions: a
// program gets the start's back, but the keys and glibc's own signals at
// their default. exec itself keeps an ignored signal ignored, so only what
// exec would get wrong is listed, and a child costs no more system calls
// than it must. exec also turns a handler into the default, but too late:
// the child made by vfork shares the shell's memory, and a key's handler
// run there between the unblocking and exec would redraw the shell's
// prompt from it. So every handler goes before the child unblocks. The
// signals the shell never touches exec hands on as they came.
const t_child_setup *ox_child_setup_default(void)
{
    if (g_setup_made)
        return &g_setup;
    g_setup = {0, 0};
    for (int sig = 1; sig < 32; ++sig) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_DFL &&
            now.sa_handler != SIG_IGN)
            g_setup.to_default |= bit(sig);
    }
    for (int sig = 32; sig < SIGRTMIN; ++sig)
        if (g_start_ignored & bit(sig))
            g_setup.to_default |= bit(sig);
    // Holding the terminal, the shell gives each line's group the terminal's
    // stop signals at their default, as job control shells do: ignored, a
    // read from the background would fail instead of waiting for the
    // terminal.
    const bool groups = ox_terminal_held() != 0;
    for (const int sig : kTouched) {
        const bool stop = sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
        const bool want_ignored = sig != SIGINT && sig != SIGQUIT && !(groups && stop) &&
                                  (g_start_ignored & bit(sig)) != 0;
        struct sigaction now;
        const bool ignored_now = sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
        if (ignored_now && !want_ignored)
            g_setup.to_default |= bit(sig);
        if (!ignored_now && want_ignored)
            g_setup.to_ignore |= bit(sig);
    }
    g_setup_made = true;
    return &g_setup;
}

// Runs in the child made by vfork (or fork), which may share the shell's
// memory until it execs: it writes nothing but its own descriptors and
// signal dispositions, and never returns into the shell.
void ox_child_exec(const t_child *child, const t_child_setup *setup)
{
    // Before 0 moves: the terminal is the shell's standard input.
    ox_terminal_join(child->group);
    struct sigaction act = {};
    for (int sig = 1; sig <= kMaxSignal; ++sig) {
        const int dfl = (setup->to_default & bit(sig)) != 0;
        if (!dfl && (setup->to_ignore & bit(sig)) == 0)
            continue;
        if (dfl && is_reserved(sig)) {
            ox_kernel_sig_default(sig);
            continue;
        }
        act.sa_handler = dfl ? SIG_DFL : SIG_IGN;
        sigaction(sig, &act, nullptr);
    }
    if ((child->fd_out != 1 && dup2(child->fd_out, 1) == -1) ||
        (child->fd_in != 0 && dup2(child->fd_in, 0) == -1)) {
        ox_eprintf("tindle: %s: %s\n", child->path, ox_strerror(errno));
        _exit(kStatusCannotRun);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(child->path, child->args, child->env);
    const int err = errno;
    ox_eprintf("tindle: %s: %s\n", child->path, ox_strerror(err));
    _exit(ox_exec_status(err));
}

pid_t ox_fork(const t_child *child, int how, const t_child_setup *setup)
{
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    // Whatever a child reads of standard input starts behind the shell's line.
    ox_input_sync();
    sigprocmask(SIG_BLOCK, &all, &old);
    const pid_t pid = (how == kVfork && child->path != nullptr) ? vfork() : fork();
    if (pid == 0) {
        if (child->path != nullptr)
            ox_child_exec(child, setup);
        ox_terminal_join(child->group);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return 0;
    }
    const int err = errno;
    if (pid > 0) {
        ox_terminal_joined(pid, child->group);
        g_children++;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return pid;
}

unsigned long ox_children_started(void)
{
    return g_children;
}

void ox_child_exit(int status)
{
    ox_input_sync();
    _exit(status);
}

// Holding the terminal, the shell has no job control to bring a stopped
// child back: it goes on at once, so that Ctrl-Z leaves nothing stuck.
int ox_wait(pid_t pid)
{
    int status = 0;
    pid_t got;
    for (;;) {
        got = waitpid(pid, &status, ox_terminal_held() ? WUNTRACED : 0);
        if (got == -1 && errno == EINTR)
            continue;
        if (got == pid && WIFSTOPPED(status)) {
            ox_terminal_continue(pid);
            continue;
        }
        break;
    }
    return got == pid ? status : -1;
}

void ox_child_keys_default(void)
{
    constexpr int kKeys[] = {SIGINT, SIGQUIT, SIGTERM};
    struct sigaction act = {};
    for (const int sig : kKeys) {
        act.sa_handler = sig == SIGTERM && (g_start_ignored & bit(sig)) ? SIG_IGN : SIG_DFL;
        sigaction(sig, &act, nullptr);
    }
}

int ox_wait_status(int status)
{
    if (WIFSIGNALED(status))
        return kStatusSignal + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int ox_exec_status(int err)
{
    return err == ENOENT || err == ENOTDIR ? kStatusNotFound : kStatusCannotRun;
}
