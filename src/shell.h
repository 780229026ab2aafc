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

// SIGINT and SIGQUIT handlers.
void ox_ctrlc(int num);
void ox_quit(int num);

// Address of the here-document child slot: the child's pid while the shell
// waits for it, else 0.
int *ox_get_heredoc(void);

// 1 when standard input is a terminal (asked once).
int ox_interactive(void);

// Reader for input that is not a terminal: the next line of fd without its
// "\n", owned by the caller, or null at end of input. Seekable input is read
// ahead and given back by ox_input_sync; other input is read a byte at a time.
char *ox_read_line(int fd);
// Gives back to the input what ox_read_line has read ahead of the lines it
// handed out. Called before any process that may read standard input starts,
// and when the shell ends.
void ox_input_sync(void);
