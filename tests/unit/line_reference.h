// Line checking and shaping done the naive way, straight from the rules and
// with nothing of the shell's code: the quote state is asked by reading the
// line from its start for every position, and a line is rebuilt word by word.
// Slow on purpose; the shell's routines are checked against it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tindle.h"

namespace line_ref
{

// 0 outside quotes, 1 inside single quotes, 2 inside double quotes: the state
// after reading the characters before position n (all of them past the end).
int quote_state(const std::string &line, size_t n);
size_t seglen_quoted(const char *str, char c);
// The segments between separators c that stand outside quotes; none empty.
std::vector<std::string> split_quoted(const char *s, char c);
std::string quote_remover(const std::string &str);
// 0 or 1 as the syntax check gives them, its message written on descriptor 2
// and the status 2 of a refused line.
int syntatic_verif(t_data *data, const char *str);
std::string normalizer(const char *str);
// A normalised line less its redirections that begin with op and their
// operands.
std::string cut_redirections(const std::string &line, char op);

} // namespace line_ref

namespace line_test
{

// The table of a split as texts, released; ok == false when it was null.
std::vector<std::string> table(char **tab, bool *ok);
// The line between brackets, so that blanks at its ends show, control bytes
// made visible.
std::string shown(const std::string &line);

} // namespace line_test
