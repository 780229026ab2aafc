// Types and sentinel values shared by every stage of the shell.
#pragma once

#include <sys/types.h>

#include "liboxx/liboxx.h"

// One environment entry; owns both strings.
struct s_env {
    char *key;
    char *value;
};
typedef s_env t_env;

// One command of a pipeline.
struct s_cmd {
    int fd_in;        // standard input of the command; kNoFd: none usable
    int fd_out;       // standard output of the command; kNoFd: none usable
    char *executable; // args[0] itself until the executor replaces it
    char **args;      // null-terminated, owned
    pid_t pid;        // program started for this command and not yet reaped, else 0
};
typedef s_cmd t_cmd;

// The shell's state for the whole run.
struct s_data {
    t_list **env;        // head cell of the sorted environment list
    int exit_code;       // status of the last command
    char *exit_code_str; // exit_code as text at the last refresh, read by $?
};
typedef s_data t_data;

// Descriptor values handed between stages.
constexpr int kStdin = 0;     // no input redirection
constexpr int kStdout = 1;    // no output redirection
constexpr int kNoFd = -1;     // unusable input or output: the command is not started
constexpr int kRejected = -2; // a redirection stage rejected the line

// A descriptor above 2 belongs to the line: it is closed exactly once, by
// whoever holds it last; 0, 1 and 2 are never closed.
inline bool ox_line_fd(int fd)
{
    return fd > 2;
}
// Closes *fd when it belongs to the line, and records kNoFd in its place.
void ox_close_line_fd(int *fd);

// The statuses the shell gives itself: every place that sets one says it
// by these names.
constexpr int kStatusOk = 0;
constexpr int kStatusFailure = 1;  // a failure: a command not run, the shell's own
constexpr int kStatusRejected = 2; // a line rejected by a check; a usage error
constexpr int kStatusCannotRun = 126;
constexpr int kStatusNotFound = 127;
constexpr int kStatusSignal = 128; // plus N: ended by signal N
// A line that Ctrl-C ended, as a program ended by SIGINT.
constexpr int kStatusInterrupted = kStatusSignal + 2;

// Results of the built-in dispatch (0 or more: the built-in's status).
constexpr int kNotBuiltin = -1;
constexpr int kExitAccepted = -2;
constexpr int kExitRefused = -3;

// The shell ends for a failure of its own: a status of 0 becomes 1, so that
// no caller reads success from a script that stopped halfway.
void ox_fail(t_data *data);

// Renders exit_code into exit_code_str, the text $? reads. 0, or 1 when the
// text cannot be made.
int ox_gen_exit_code_var(t_data *data);

// 1 in the variant build (tindle-variant): a line rejected by a redirection
// check ends the shell, and an unreadable "<" file gets a second line.
bool ox_variant(void);

// Whether the environment the shell started with names a UTF-8 locale
// (LC_ALL, LC_CTYPE or LANG, the first that is set).
bool ox_locale_utf8(void);

// Writes "tindle: malloc failed\n": an allocation failure that the shell
// tells is told in these words, once, by the stage that meets it. Some stay
// silent, as the design has them (a key that cannot be cut, the start-up's
// environment): their results say so.
void ox_malloc_failed(void);
