// The history of terminal sessions, kept in a file from one session to the next.
#pragma once

#include <sys/types.h>

#include "tindle.h"

// Called once at start-up when standard input is a terminal, with the
// environment the shell was started with. The file is TINDLE_HISTFILE, else
// $HOME/.tindle_history; an empty TINDLE_HISTFILE (or no HOME, or a HOME
// that does not exist, or a name that leads to /dev/null) means none. Its
// links are followed to the file itself, none that another user planted in
// a sticky directory. Its last TINDLE_HISTSIZE lines (1000 when that is not a plain
// number) are loaded, and the file is cut back to them under its lock. A
// file that cannot be read or written costs one "tindle: history: PATH:
// REASON" and the history stays in memory.
void ox_history_init(t_list **env);

// Puts line into the history, and at the end of the file at once, under the
// file's lock, so that shells running side by side all keep their lines.
// Where the lock stays taken (another process's), for two seconds at the
// first time (one warning), the line waits in memory, and the lines after
// it only try the lock, so that no prompt stalls again: the first that gets
// it writes them all, in their order.
void ox_history_add(const char *line);

// At the end of a terminal session: the lines that still wait are written,
// the lock awaited for two seconds once more, else a warning counts them.
// Releases what the history file held.
void ox_history_end(void);

// The end of a history file that holds its last lines: a line is what lies
// between line ends, less a carriage return before its end, and a blank one
// counts for none.
struct s_history_tail {
    char *text; // malloc'd: the last len bytes of the file, and a NUL
    size_t len;
    size_t keep; // where the last lines start in text
    bool more;   // a line lies before them: the file is longer than kept
};
typedef s_history_tail t_history_tail;

// Reads from the end of the file fd, of size bytes, in growing blocks until
// its last n lines are found. 0, or the errno of the read (ENOMEM when memory
// runs out); tail->text is the caller's to free on success.
int ox_history_tail(int fd, off_t size, int n, t_history_tail *tail);
