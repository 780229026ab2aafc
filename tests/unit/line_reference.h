// Line checking and shaping done the plain, literal way: the quote state
// asked at every position, one rebuilt line per inserted blank. Slow on
// purpose; the shell's linear versions are checked against it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tindle.h"

namespace line_ref
{

size_t seglen_quoted(const char *str, char c);
// Segments as texts; an empty vector with ok == false when the split failed.
std::vector<std::string> split_quoted(const char *s, char c, bool *ok);
std::string quote_remover(const std::string &str);
int syntatic_verif(t_data *data, const char *str);
// Empty string with ok == false when an allocation failed.
std::string normalizer(const char *str, bool *ok);
// The redirection cut as written: a table of copies made before the first
// cut, the offset summed from word lengths.
std::string cut_redirections(const std::string &line, char op);

} // namespace line_ref

namespace line_test
{

// The table of a split as texts; ok == false when it was null.
std::vector<std::string> table(char **tab, bool *ok);
// Tabs, line ends and blanks made visible in a trace.
std::string shown(const std::string &line);

} // namespace line_test
