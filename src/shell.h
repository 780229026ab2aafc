// Shell loop: reading lines, the line handler, the status text, the keys.
#pragma once

#include "tindle.h"

// The next line without its line end, owned by the caller; null at end of
// input or when the prompt cannot be built.
char *ox_get_user_input(void);
// The shell changed its working directory: the next line looks at it again.
void ox_cwd_moved(void);
// 1 when the last null from ox_get_user_input was a failure (the working
// directory, the prompt or the line could not be had), not the end of input.
int ox_user_input_failed(void);

// Takes one line through every stage. 0: read the next line; 1: end the shell.
// Does not release line.
int ox_tindle(t_data *data, char *line);

// The shell ends for a failure of its own: a status of 0 becomes 1, so that
// no caller reads success from a script that stopped halfway.
void ox_fail(t_data *data);

// Renders exit_code into exit_code_str. 0, or 1 when the text cannot be made.
int ox_gen_exit_code_var(t_data *data);
