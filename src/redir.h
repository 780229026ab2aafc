// Redirections: the line's one output and one input, and here-documents.
#pragma once

#include "tindle.h"

// The redirection stages report; the line handler gives the line's status
// and drops its documents.
// Output stage: 1 (none), a descriptor, kNoFd, kRejected (nothing opened
// after the check), or kInterrupted. Cuts the redirections out of line in
// place.
int ox_outfile(t_data *data, char *line);
// Input stage: 0 (none), a descriptor, kNoFd, kRejected (before any
// here-document is read), kDocFailed (every document read, none held), or
// kInterrupted. Reads the line's here-documents. Cuts the redirections out
// of line in place.
int ox_infile(t_data *data, char *line);
// Reads the documents of a line that a redirection stage rejected before
// they were read, and drops them: their lines are never commands.
void ox_skip_heredocs(char *line);

struct s_word;
// Shared by the two stages, on the words of a line (see ox_words):
// 1 when word begins with op (a redirection operator outside quotes).
int ox_is_redirection(const char *line, const s_word *word, char op);
// 1 when word's text is exactly text.
int ox_word_is(const char *line, const s_word *word, const char *text);
// 1 when there is no operand, or it is made only of '|', ' ', '<' and '>'.
int ox_no_operand(const char *line, const s_word *operand);
// The check's message for the operator word op that has no operand: "tindle:
// OP: must be followed by an KIND" (kind: "infile" or "outfile"). 0.
int ox_no_target(const char *line, const s_word *op, const char *kind);
// Cuts every redirection whose operator begins with op, and its operand, out
// of line in place, with the blank that separated them from the rest, on
// the line's word table made before any cut; the table is used up (its
// starts are overwritten).
void ox_cut_words(char *line, char op, s_word *words);

// At a terminal, Ctrl-C ended the wait in a redirection's open: the line is
// dropped (status 130), without a message and without reading its documents.
constexpr int kInterrupted = -4;

// New descriptor on path (truncated / appended, created 0644), or -1 after
// "Permission denied", or kInterrupted.
int ox_file_is_writable(const char *path);
int ox_file_is_appendable(const char *path);
// 1 when path can be opened and read, else 0 after writing the reason.
int ox_file_is_readable(const char *path);
// The same test, keeping what it opened: a descriptor open on path for
// reading, or kNoFd after the reason, or kInterrupted. A FIFO opened twice would lose its
// writer's data at the first close and wait for ever at the second open.
int ox_file_open_readable(const char *path);
int ox_file_is_executable(const char *path);

// Address of the here-document child slot: the child's pid while the shell
// waits for it (at a terminal, where a child reads a document), else 0.
// Written by the main flow only, read by the key handlers.
int *ox_get_heredoc(void);

// Reads a here-document ended by the line stop. A descriptor holding it (a
// pipe when it fits one, else a rewound memory file), owned by the caller;
// or kDocFailed after the message, when it could not be had whole: its lines
// have been read to the delimiter (or the end of input) and dropped.
constexpr int kDocFailed = -3;
int ox_heredoc(const char *stop);
// Reads the lines and writes the document to fd: a sink, or in the reader
// child the pipe to the shell. 0; or 1 after the message.
int ox_heredoc_creator(const char *stop, int fd);
// Reads a document's lines to its delimiter and drops them: those of a line
// that was rejected before it was read.
void ox_heredoc_skip(const char *stop);
