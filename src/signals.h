// The keys.
//
// Code that runs in signal context: ox_ctrlc and ox_quit, and what they call
// (Readline's line routines, ox_edit_reading and ox_edit_redraw, the output
// routines, kill, getpid, ox_get_heredoc). They touch only Readline's line
// state, descriptors 1 and 2 and the slot, never t_data. Everything else
// here runs in the main flow.
#pragma once

#include <csignal>

// For a terminal session (session): loads Readline (ox_edit_load), then
// installs the key handlers, SIGINT (ox_ctrlc) and SIGQUIT (ox_quit), each
// blocking the other, and a Readline redraw the handlers cannot land
// inside; elsewhere the keys keep their default action and end a script. An
// interactive shell (a session, or -i) ignores SIGTERM.
void ox_keys_init(int session, int interactive);

// SIGINT: the line is dropped and the prompt shown on a fresh line. SIGQUIT:
// "bozoman" at the cursor, then the line being edited again on the next
// line (while the shell waits for a here-document, its reader child writes
// "pbbozoman" for the key and "bozoman" for the shell's SIGQUIT).
void ox_ctrlc(int num);
// How many times ox_ctrlc has run: a call that a signal interrupted tells
// Ctrl-C from any other signal by it.
unsigned long ox_ctrlc_count(void);
void ox_quit(int num, siginfo_t *info, void *context);

// Holds both keys' handlers back until the mask saved in `before` is put
// back.
void ox_keys_block(sigset_t *before);

// The here-document child slot, which the handlers read, is the
// here-documents' (redir.h: ox_get_heredoc).
