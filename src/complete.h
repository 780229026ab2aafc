// Tab completion at the prompt, read and written in this shell's syntax.
#pragma once

#include <cstddef>

#include "tindle.h"

// Called once at start-up when standard input is a terminal: Tab completes
// the word before the cursor, a command name (a built-in, or a program on the
// PATH of env as it is then) in command position, else a file name. Names
// are listed as the terminal must see them (ox_visible). Nothing without
// Readline.
void ox_complete_init(t_list **env);

// What the word before a position names.
constexpr int kCompleteFile = 0;
constexpr int kCompleteCommand = 1;
// The word that ends at end of line: everything since the last blank or
// operator outside quotes. Its start goes in *start. kCompleteCommand at the
// start of a command (the line's, or after a |) and when no redirection
// operator comes right before it, else kCompleteFile.
int ox_completion_word(const char *line, size_t end, size_t *start);
// New text: the first len bytes of word with the quotes that open and close
// its quoted pieces removed (an unclosed one too); null when memory runs out.
char *ox_unquote(const char *word, size_t len);
// New text that this shell reads back as the one word name: name itself, or
// name in single quotes, in double quotes, or in adjacent quoted pieces;
// null when memory runs out.
char *ox_quote_word(const char *name);

// Sorts the *n texts of tab, which all begin with the same shared bytes, in
// byte order, bytes unsigned (ox_strncmp's: the order in which Readline
// lists them), and releases each text equal to one kept; *n becomes the
// number kept, at the start of tab. 0; 1 when memory runs out, with tab as
// it was.
int ox_sort_unique(char **tab, size_t *n, size_t shared);
// What an entry that a directory lists is, from the type the listing gives
// (d_type), or for a link or an unknown type (DT_UNKNOWN: a file system that
// does not say) from the file it names, found from the directory open at
// dir_fd. A directory, a link to one too:
bool ox_entry_is_dir(int dir_fd, const char *name, unsigned char type);
// A file the program lookup would run: executable, and no directory.
bool ox_entry_is_program(int dir_fd, const char *name, unsigned char type);
