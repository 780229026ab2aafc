// The terminal, held as a shell holds it. A shell that reads a terminal
// leads a process group of its own and makes it the terminal's foreground
// group, so that the keys typed at it reach it and its programs, never
// whoever started it. Each line's programs run in one new group, made the
// foreground while they run; after the line the shell takes the terminal
// back (and its modes, when the line's last program died of a signal). It
// gives the terminal back, with the modes it found, however it ends. There
// is no job control: nothing is ever left stopped.
#pragma once

#include <sys/types.h>

// How a child stands to the groups (t_child's group): it stays in the
// shell's group (a reader; any child when the terminal is not held), it
// leads a new group that gets the terminal, or it joins the group given.
constexpr pid_t kShellGroup = -1;
constexpr pid_t kNewGroup = 0;

// At start-up, when standard input is a terminal whose foreground group is
// the shell's own: takes it, keeps its modes, ignores the signals of the
// terminal's groups (Ctrl-Z, reads and writes from the background), and
// makes every signal that would end the shell give the terminal back
// first. A shell started in the background first waits, stopped, to be
// brought to the foreground.
void ox_terminal_take(void);
// 1 while the shell (or a group's copy of it) holds the terminal.
int ox_terminal_held(void);
// Gives the terminal back to the group that had it, with the modes found at
// start. Safe in a signal handler; does nothing in any process but the
// shell that took it.
void ox_terminal_give_back(void);

// Before a line's programs start: keeps the modes to put back after it.
void ox_terminal_line_begin(void);
// The group for the line's next child: kShellGroup when the terminal is not
// held, kNewGroup for the first, then the first's.
pid_t ox_terminal_line_group(void);
// In the child, with every signal blocked: joins group (kNewGroup: a new
// one, made the foreground before anything can read the terminal). Writes
// no memory: the child may share the shell's (vfork).
void ox_terminal_join(pid_t group);
// In the shell, once pid has started in group: the same from this side,
// so that neither order of start loses it.
void ox_terminal_joined(pid_t pid, pid_t group);
// In a group's child copy of the shell: its own group is the line's for
// every program it starts, and the terminal comes back to it.
void ox_terminal_own_group(void);
// A child that stopped: its group goes on, with the terminal given to it.
void ox_terminal_continue(pid_t pid);
// After the line: the terminal taken back. When status (the wait status of
// the line's last program; -1: none) tells of a signal, the modes kept
// before the line are put back, and after SIGINT or SIGQUIT the next prompt
// starts on a line of its own.
void ox_terminal_line_end(int status);
