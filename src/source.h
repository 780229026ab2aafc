// The shell's input: where its lines come from, decided once at start, and
// the one routine that gives the next line with its prompt, for the read
// loop and the here-document reader alike. As dash keeps one parsefile per
// input, the shell keeps one source.
#pragma once

#include <cstddef>

// How the lines are read.
enum : int {
    kSourceEditor,   // a terminal, through Readline
    kSourceTerminal, // a terminal without Readline: its own line editing
    kSourceFd,       // a descriptor: standard input that is no terminal, or a script
    kSourceText,     // the text of -c
};

// The descriptor that stands for the text, for the reader.
constexpr int kSourceTextFd = -10;

struct s_source {
    int kind;
    int fd;           // what the reader reads: 0, a script's descriptor, or kSourceTextFd
    const char *text; // kSourceText: the text, which lives as long as the shell
    size_t text_len;
    int reads_terminal; // the lines come from a terminal (not -i: a terminal with -c is none)
    int prompts; // a prompt goes before each line: at a terminal, or with -i on standard input
    int echo;    // -v: each line goes to standard error as it is read
};
typedef s_source t_source;

// The shell's source: standard input read as a descriptor, without a prompt,
// until ox_source_set.
const t_source *ox_source(void);
// At start, once the arguments are read: the lines of text (-c), of the
// script open on fd, or of standard input (fd 0), which is a terminal when
// terminal. interactive: -i. echo: -v.
void ox_source_set(const char *text, int fd, int terminal, int interactive, int echo);
// For a terminal, once its Readline module has loaded or failed to.
void ox_source_editor(int loaded);
// The next line, without its line end, owned by the caller, after prompt
// where the source shows one, and echoed for -v. Null at the end of the
// input or after a failure (ox_source_failed).
char *ox_source_line(const char *prompt);
// Why the last null of ox_source_line came: 0 at the end of the input;
// ENOMEM when the line could not be held (it was read to its end, and
// reading can go on); else the errno of the read that failed.
int ox_source_failed(void);
// Closes a script's descriptor once the shell is done with it.
void ox_source_close(void);
