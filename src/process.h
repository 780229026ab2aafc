// The gateway for children. Every process the shell starts is made by
// ox_fork, and the code that runs between fork and exec lives here alone.
#pragma once

#include <sys/types.h>

#include "terminal.h"

// What a child is set up with. The signal sets come from how the shell found
// its signals at start (ox_process_init): a program gets back the
// dispositions the shell was started with, but SIGINT and SIGQUIT (and
// glibc's reserved signals) at their default.
// Signal n is bit n - 1: glibc's sigset_t refuses its reserved signals.
struct s_child_setup {
    unsigned long long to_default; // put back at their default in the child
    unsigned long long to_ignore;  // put back as ignored in the child
};
typedef s_child_setup t_child_setup;

// What a child becomes.
struct s_child {
    int fd_in;        // moved onto 0 unless it is 0
    int fd_out;       // moved onto 1 unless it is 1
    const char *path; // the program; null: a reader child (see ox_fork)
    char *const *args;
    char *const *env;
    pid_t group = kShellGroup; // the process group it joins (terminal.h)
};
typedef s_child t_child;

// How ox_fork makes the child. With vfork the child shares the shell's
// memory and the shell sleeps until the child has exec'd; fork copies the
// page tables and the shell goes on at once. Only a child that execs may be
// made by vfork: a reader or a group's copy, which runs the shell's code, is
// always forked.
constexpr int kFork = 0;
constexpr int kVfork = 1;

// Called once, first thing in main: opens /dev/null on a closed 0, 1 or 2,
// records the signals the shell was started with, resets SIGCHLD and
// ignores SIGXFSZ, so that the shell never dies of its own buffering.
void ox_process_init(void);
// The set-up every program gets, from what ox_process_init recorded and the
// shell's own dispositions, made at the first child.
const t_child_setup *ox_child_setup_default(void);

// Starts a child, after handing back read-ahead input, with the signals
// blocked around the fork so that no handler of the shell runs in the child.
// With child->path the child becomes that program (or ends with 126 or 127
// after "tindle: PATH: REASON"); without it, 0 is returned in the child,
// which keeps the shell's handlers and must end with _exit. In the shell: the
// child's pid, or -1 (errno set).
pid_t ox_fork(const t_child *child, int how, const t_child_setup *setup);

// Runs in the child, before exec: sets the dispositions, moves the
// descriptors, unblocks and execs. Never returns.
[[noreturn]] void ox_child_exec(const t_child *child, const t_child_setup *setup);

// Ends a child that runs no program (a reader): what it read ahead of the
// lines it took goes back to the input first, so that the shell goes on
// from there. Runs in the child; never returns.
[[noreturn]] void ox_child_exit(int status);

// In a child copy of the shell that runs a group of commands: Ctrl-C,
// Ctrl-\ and SIGTERM act on it as on a program, while the shell that waits
// for it lives on.
void ox_child_keys_default(void);

// How many children ox_fork has made so far.
unsigned long ox_children_started(void);

// Waits for pid, through interruptions; its wait status, or -1. A child
// that stops while the shell holds the terminal is continued, with its
// group (ox_terminal_continue).
int ox_wait(pid_t pid);
// The status a wait status gives: the exit code, or 128 + N after signal N.
int ox_wait_status(int status);
// The status of a program or script that could not be run for err: 127 when
// the path leads nowhere (ENOENT, ENOTDIR, as dash), else 126.
int ox_exec_status(int err);

// glibc's reserved real-time signals, which its sigaction refuses: 1 when
// sig is ignored, and setting it to the default. Through the system call
// with the kernel's own layout; 0 / -1 where the layout is not known.
int ox_kernel_sig_ignored(int sig);
int ox_kernel_sig_default(int sig);
