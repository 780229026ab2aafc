// How the shell was asked to run: its command-line arguments.
#pragma once

// Where the lines come from. Neither: standard input.
struct s_invocation {
    const char *text; // -c TEXT: the lines to run, or null
    const char *file; // FILE: the script to read, or null
};
typedef s_invocation t_invocation;

// Reads the arguments into *how and the shell's options (options.h): options
// alone or in clusters (-ec, -o errexit), then the text of -c or the FILE;
// those after them are ignored, as the shell has no positional parameters.
// -1: run the shell; otherwise the status to end with at once, after
// --help, --version or an error and its message.
int ox_invocation(int ac, char **av, t_invocation *how);

// Opens the script FILE for reading: its descriptor in *fd. -1; or 127 (no
// such file) or 126 after the message.
int ox_open_script(const char *file, int *fd);
