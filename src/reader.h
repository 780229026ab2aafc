// The reader for standard input that is not a terminal. It never takes from
// the input more than the lines it has handed out: whatever it read ahead is
// given back before any child starts (the gateway does that) and when the
// shell ends, so that a program reads the lines that follow its own.
#pragma once

// Whether standard input is a terminal: set once at start-up (and by tests),
// never asked again. 0 until set.
void ox_set_interactive(int interactive);
int ox_interactive(void);

// The next line of fd without its "\n", owned by the caller; null at end of
// input, or after "tindle: malloc failed" (see ox_input_failed).
char *ox_read_line(int fd);
// 1 when the last null from ox_read_line was a failure, not the end of input.
int ox_input_failed(void);
// Gives back to the input what ox_read_line has read ahead of the lines it
// handed out.
void ox_input_sync(void);
