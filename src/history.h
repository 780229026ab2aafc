// The history of terminal sessions, kept in a file from one session to the next.
#pragma once

#include "tindle.h"

// Called once at start-up when standard input is a terminal, with the
// environment the shell was started with. The file is TINDLE_HISTFILE, else
// $HOME/.tindle_history; an empty TINDLE_HISTFILE (or no HOME) means none.
// Its last TINDLE_HISTSIZE lines (1000 when that is not a plain number) are
// loaded, and the file is cut back to them. A file that cannot be read or
// written costs one "tindle: history: PATH: REASON" and the history stays in
// memory.
void ox_history_init(t_list **env);

// Puts line into the history, and at the end of the file at once, so that
// shells running side by side all keep their lines.
void ox_history_add(const char *line);
