// Shell loop: reading lines, the line handler, the status text.
#pragma once

#include "tindle.h"

// The next line without its line end, owned by the caller; null at end of
// input or when the prompt cannot be built.
char *ox_get_user_input(void);
// 1 when the last null from ox_get_user_input was a failure (the working
// directory, the prompt or the line could not be had), not the end of input.
int ox_user_input_failed(void);

// Takes one line through every stage. 0: read the next line; 1: end the shell.
// Does not release line (a line wrapped in parentheses has them blanked).
int ox_tindle(t_data *data, char *line);

// What one line owns on its way through the stages.
struct s_line {
    char *clean; // the normalised line, cut by the redirection stages
    int infile;  // the line's input and output until the command list holds them
    int outfile;
    t_list **cmds; // the command list, once built
    int group;     // the line was wrapped in parentheses: a child copy of the shell runs it
};
typedef s_line t_line;

// What the stages before the walk leave.
constexpr int kLineReady = 0;    // run->cmds is built: the walk comes next
constexpr int kLineDone = 1;     // nothing to run: the status is set, the next line comes
constexpr int kLineEndShell = 2; // the shell ends, with the status set
// Every stage of ox_tindle up to the built command list, the line's rules
// applied; what it made is in run, which the caller releases with
// ox_line_release whatever the verdict.
int ox_line_prepare(t_data *data, char *line, t_line *run);
void ox_line_release(t_line *run);
