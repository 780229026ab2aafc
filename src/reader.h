// The reader for standard input that is not a terminal. It never takes from
// the input more than the lines it has handed out (from a socket of packets,
// than the packets that hold them), and takes each line before it hands it
// out: whatever it read ahead is given back before any child starts (the
// gateway does that) and when the shell ends, so that a program reads the
// lines that follow its own.
#pragma once

#include <cstddef>

// Drops what the reader keeps between lines (its spare pipe, a large
// packet's buffer), once the shell is done with its input.
void ox_reader_close(void);

// The next line of fd (kSourceTextFd: the source's text) without its "\n",
// owned by the caller; null at end of input, or after "tindle: malloc
// failed" or a read error (see ox_input_failed).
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
