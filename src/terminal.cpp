#include "terminal.h"

#include <csignal>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "liboxx/liboxx.h"

namespace
{

pid_t g_owner = 0;  // the shell that holds the terminal; 0: none
pid_t g_before = 0; // the foreground group it took the terminal from
struct termios g_start_modes;
bool g_have_start_modes = false;

// The group the terminal comes back to after a line: the shell's, or in a
// group's copy the copy's own. The line's group: kNewGroup until its first
// child starts; fixed to the copy's own in a copy.
pid_t g_home = 0;
pid_t g_line = kNewGroup;
bool g_line_fixed = false;
struct termios g_line_modes;
bool g_have_line_modes = false;

// Signals whose default action ends the shell: each gives the terminal back
// first. SIGKILL cannot be caught: the parent gets the terminal back only
// when its own shell takes it.
constexpr int kFatal[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                          SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                          SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT};

// The signals the terminal sends to its groups. The shell ignores them once
// it holds the terminal: Ctrl-Z stops nothing of it, and it may set the
// terminal's group and modes, and write, while a line's group is in front.
constexpr int kGroupSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A group that is not the foreground one gets SIGTTOU for asking. Safe in a
// signal handler.
int ox_set_foreground(pid_t group)
{
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    const int r = tcsetpgrp(0, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return r;
}

// Runs in signal context, in the shell or in a child that has not exec'd
// yet: only the shell gives the terminal back; every process then meets
// the signal's default action.
void ox_fatal(int sig)
{
    ox_terminal_give_back();
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

// Only where the default would act: a handler of the shell's own (the
// keys), an ignored signal and a sanitizer's handler stay as they are.
void ox_catch_fatal(void)
{
    struct sigaction act = {};
    act.sa_handler = ox_fatal;
    sigfillset(&act.sa_mask);
    for (const int sig : kFatal) {
        struct sigaction now;
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            sigaction(sig, &act, nullptr);
    }
}

void ox_ignore_group_signals(void)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int sig : kGroupSignals)
        sigaction(sig, &ignore, nullptr);
}

// A shell started in the background waits to be brought to the foreground,
// as other interactive shells do: setting the terminal up from the
// background would stop it halfway. An orphaned group is never stopped:
// after a few tries the shell goes on without the terminal.
void ox_wait_for_foreground(void)
{
    constexpr int kTries = 16;
    struct sigaction ttin;
    if (sigaction(SIGTTIN, nullptr, &ttin) != 0 || ttin.sa_handler != SIG_DFL)
        return;
    for (int i = 0; i < kTries; i++) {
        const pid_t front = tcgetpgrp(0);
        if (front == -1 || front == getpgrp())
            return;
        kill(0, SIGTTIN);
    }
}

} // namespace

void ox_terminal_take(void)
{
    ox_wait_for_foreground();
    const pid_t group = getpgrp();
    if (tcgetpgrp(0) != group)
        return;
    const pid_t self = getpid();
    if (group != self && setpgid(0, 0) == -1)
        return;
    if (ox_set_foreground(self) == -1) {
        if (group != self)
            setpgid(0, group);
        return;
    }
    g_owner = self;
    g_before = group;
    g_home = self;
    g_have_start_modes = tcgetattr(0, &g_start_modes) == 0;
    ox_ignore_group_signals();
    ox_catch_fatal();
}

int ox_terminal_held(void)
{
    return g_owner != 0;
}

void ox_terminal_give_back(void)
{
    if (g_owner == 0 || getpid() != g_owner)
        return;
    // Immediately: a terminal stopped by Ctrl-S must not keep a dying shell.
    if (g_have_start_modes)
        tcsetattr(0, TCSANOW, &g_start_modes);
    ox_set_foreground(g_before);
    g_owner = 0;
}

void ox_terminal_line_begin(void)
{
    if (!ox_terminal_held())
        return;
    g_have_line_modes = tcgetattr(0, &g_line_modes) == 0;
    if (!g_line_fixed)
        g_line = kNewGroup;
}

pid_t ox_terminal_line_group(void)
{
    return ox_terminal_held() ? g_line : kShellGroup;
}

void ox_terminal_join(pid_t group)
{
    if (group == kShellGroup)
        return;
    setpgid(0, group);
    // SIGTTOU is blocked here, as every signal is, so the call is taken
    // from the background group too.
    if (group == kNewGroup)
        tcsetpgrp(0, getpid());
}

void ox_terminal_joined(pid_t pid, pid_t group)
{
    if (group == kShellGroup)
        return;
    // Fails harmlessly once the child has exec'd: it did the same itself.
    setpgid(pid, group == kNewGroup ? pid : group);
    if (group != kNewGroup)
        return;
    ox_set_foreground(pid);
    if (!g_line_fixed)
        g_line = pid;
}

void ox_terminal_own_group(void)
{
    g_home = getpid();
    g_line = g_home;
    g_line_fixed = true;
}

// Without job control nothing may stay stopped. A program that made a group
// of its own and was stopped for reading the terminal gets the terminal:
// it reads what is typed, and Ctrl-C reaches it.
void ox_terminal_continue(pid_t pid)
{
    const pid_t group = getpgid(pid);
    if (group == -1) {
        kill(pid, SIGCONT);
        return;
    }
    if (ox_terminal_held())
        ox_set_foreground(group);
    kill(-group, SIGCONT);
}

void ox_terminal_line_end(int status)
{
    if (!ox_terminal_held() || g_line == kNewGroup)
        return;
    ox_set_foreground(g_home);
    if (!g_line_fixed)
        g_line = kNewGroup;
    if (status == -1 || !WIFSIGNALED(status))
        return;
    // A program killed with the terminal raw leaves it raw; after a normal
    // exit the modes it set stay (stty -ixon).
    if (g_have_line_modes)
        tcsetattr(0, TCSADRAIN, &g_line_modes);
    // The key was echoed where the program's output ended.
    if (WTERMSIG(status) == SIGINT)
        ox_putchar_fd('\n', 1);
    else if (WTERMSIG(status) == SIGQUIT)
        ox_putstr_fd("bozoman\n", 1);
}
