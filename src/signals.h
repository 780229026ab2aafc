// The keys and the here-document child slot.
//
// Code that runs in signal context: ox_ctrlc and ox_quit, and what they call
// (Readline's line routines, the output routines, kill, ox_get_heredoc).
// They touch only Readline's line state, descriptor 1 and the slot, never
// t_data. Everything else here runs in the main flow.
#pragma once

// Installs the key handlers, when standard input is a terminal: SIGINT
// (ox_ctrlc) and SIGQUIT (ox_quit), SIGTERM ignored as interactive shells
// do, and a Readline redraw the handlers cannot land inside. Without a
// terminal the keys keep their default action and end a script.
void ox_keys_init(int interactive);

// SIGINT and SIGQUIT handlers.
void ox_ctrlc(int num);
void ox_quit(int num);

// Address of the here-document child slot: the child's pid while the shell
// waits for it, else 0. Written by the main flow only, read by the handlers.
int *ox_get_heredoc(void);
