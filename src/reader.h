// The reader for standard input that is not a terminal. It never takes from
// the input more than the lines it has handed out (from a socket of packets,
// than the packets that hold them), and takes each line before it hands it
// out: whatever it read ahead is given back before any child starts (the
// gateway does that) and when the shell ends, so that a program reads the
// lines that follow its own.
#pragma once

#include <cstddef>

// Called once at start-up: whether standard input is a terminal (never
// asked again).
void ox_reader_init(int interactive);
// The script is standard input unless the shell was given a text (-c; the
// text must live as long as the shell) or a file's descriptor.
void ox_reader_script_text(const char *text, size_t len);
void ox_reader_script_fd(int fd);
// Closes a script file's descriptor, once the shell is done with it.
void ox_reader_close(void);
// Where the script's lines come from, for ox_read_line: 0, the file's
// descriptor, or a value that stands for the text.
int ox_script_fd(void);

// Whether standard input is a terminal, as set at start-up. 0 until set.
int ox_interactive(void);

// The next line of fd without its "\n", owned by the caller; null at end of
// input, or after "tindle: malloc failed" or a read error (see
// ox_input_failed).
char *ox_read_line(int fd);
// Why the last null from ox_read_line came: 0 at the end of input; ENOMEM
// when the line could not be held (it was read to its end, and reading can
// go on); else the errno of the read that failed.
int ox_input_failed(void);
// After an ENOMEM null: the text of the line that was lost, when it was
// short enough to keep (less than 256 bytes); else null.
const char *ox_input_lost_line(void);
// The lines of a here-document, which no command reads in between, may
// leave the input in batches: on (1) starts a batch, off (0) ends it and
// takes what is still owed. 1; 0 at the end when another reader took bytes
// first and the lines served were not the input's.
int ox_input_batch(int on);
// Gives back to the input what ox_read_line has read ahead of the lines it
// handed out.
void ox_input_sync(void);

