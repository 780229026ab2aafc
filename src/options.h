// The options the shell runs with, set once from its arguments before the
// first line and read by the stages.
#pragma once

struct s_options {
    int interactive; // -i: prompts also where standard input is no terminal; SIGTERM ignored
    int login;       // -l, --login, or started as "-NAME": recorded; no file is read
    int errexit;     // -e: the shell ends after the first line whose status is not 0
    int xtrace;      // -x: each command's words go to standard error before it runs
    int verbose;     // -v: each line goes to standard error as it is read
};
typedef s_options t_options;

// The shell's options; all 0 until the arguments are read.
const t_options *ox_options(void);
// For the argument reader alone.
t_options *ox_options_edit(void);
