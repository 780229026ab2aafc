// The terminal's foreground process group. A shell that reads a terminal
// leads a process group of its own and makes it the terminal's foreground
// group, so that the keys typed at it reach it and its programs, never
// whoever started it; it gives the terminal back when it ends, however it
// ends. There is no job control: nothing is ever left stopped.
#pragma once

// At start-up, when standard input is a terminal whose foreground group is
// the shell's own: takes it, answers Ctrl-Z (SIGTSTP) by letting the group
// go on at once, and makes every signal that would end the shell give the
// terminal back first. A shell started in the background first waits,
// stopped, to be brought to the foreground.
void ox_terminal_take(void);
// 1 while the shell leads the terminal's foreground group: a program that
// stops is then continued at once, with the rest of the group (ox_wait).
int ox_terminal_held(void);
// Gives the terminal back to the group that had it. Safe in a signal
// handler; does nothing in any process but the shell that took it.
void ox_terminal_give_back(void);
