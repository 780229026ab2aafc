// Line editing at a terminal: GNU Readline, from a module that only a
// terminal session loads (a script never maps Readline), and what the
// terminal is shown of a name.
#pragma once

#include <cstddef>

#include "edit_table.h"

// Loads the Readline module, once, at the start of a terminal session and
// before anything touches Readline. It is looked for (never through the
// environment) under the prefix configured when the shell was built, then
// in the installed layout around the shell's binary and beside it, then at
// the package's path; the build tree's shell beside it; in secure mode
// (setuid) at the two fixed paths alone. A module that another user could
// have put there (a name on its path, from /, that is not root's or the
// user's, or that others may write, but for a sticky directory such as /tmp
// passed to a name of root's or the user's) is never loaded. 0; or 1 after
// "tindle: readline: REASON", and the session goes on without Readline.
int ox_edit_load(void);
// Readline's table; null where it is not loaded (no terminal, or no module).
const t_edit_table *ox_edit(void);

// The next line typed, owned by the caller; null at the end of input. With
// Readline it is edited there, after prompt. Without, prompt goes to
// standard error and the line is taken as the terminal hands it over.
char *ox_edit_line(const char *prompt);

// Readline's history; nothing where Readline is not loaded.
void ox_edit_add_history(const char *line);
void ox_edit_stifle_history(int max);
void ox_edit_clear_history(void);

// Signal context. Whether ox_edit_line is reading a line.
int ox_edit_reading(void);
// Signal context. Once the caller has written at the cursor, behind the
// editor's back: the prompt and the line being edited again, on the next
// line, so that the screen shows what Enter runs. Without Readline the
// terminal has dropped the line with the key: the prompt alone. Nothing
// when no line is being read.
void ox_edit_redraw(void);

// text as the terminal is to be shown it, owned by the caller; null when
// memory runs out. A control character becomes visible as bash shows it
// (^[ for ESC, ^G for BEL, ^? for DEL); so does each byte of a character
// that is not printable, as cat -v shows it (M-^[ for the byte 0x9b): in a
// UTF-8 locale the C1 controls and the bytes that are no UTF-8, elsewhere
// every byte from 0x80. Anything else stays as it is.
char *ox_visible(const char *text);
// Each of the n texts of tab, owned by the table, made visible as ox_visible
// makes it, in place: a text that shows as it is stays, untouched. The
// number of texts changed; -1 when memory runs out, with the texts that were
// changed so far in their new form.
long ox_visible_tab(char **tab, size_t n);
