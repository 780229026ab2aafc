#include "terminal.h"

#include <csignal>
#include <unistd.h>

namespace
{

pid_t g_owner = 0;  // the shell that holds the terminal; 0: none
pid_t g_before = 0; // the foreground group it took the terminal from

// Signals whose default action ends the shell: each gives the terminal back
// first. SIGKILL cannot be caught: the parent gets the terminal back only
// when its own shell takes it.
constexpr int kFatal[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT,
                          SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2,   SIGPIPE,
                          SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,   SIGIO,
                          SIGPWR,  SIGSYS,  SIGSTKFLT};

// A group that is not the foreground one gets SIGTTOU for asking.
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

// Ctrl-Z reaches the shell's whole group. Nothing brings a stopped process
// back, so the group goes on at once: a stop not yet taken is dropped by
// SIGCONT, one taken is ended. Runs in signal context.
void ox_go_on(int sig)
{
    (void)sig;
    kill(0, SIGCONT);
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
    struct sigaction now;
    if (sigaction(SIGTSTP, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) {
        struct sigaction act = {};
        act.sa_handler = ox_go_on;
        sigaction(SIGTSTP, &act, nullptr);
    }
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
    if (g_before != g_owner && tcgetpgrp(0) == g_owner)
        ox_set_foreground(g_before);
    g_owner = 0;
}
