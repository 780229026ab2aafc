// Shell loop: reading lines, the line handler, the status text, the keys.
#pragma once

#include "tindle.h"

// The next line without its line end, owned by the caller; null at end of
// input or when the prompt cannot be built.
char *ox_get_user_input(void);

// Takes one line through every stage. 0: read the next line; 1: end the shell.
// Does not release line.
int ox_tindle(t_data *data, char *line);

// Renders exit_code into exit_code_str. 0, or 1 when the text cannot be made.
int ox_gen_exit_code_var(t_data *data);
