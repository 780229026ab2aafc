// Bytes with control characters made visible, for failure messages.
#pragma once

#include <string>

namespace text
{

// "\n", "\r", "\t", "\e", "\\" and "\xNN" for the other control and high bytes. With
// keep_lines, each "\n" is followed by a real line end, so that a screen keeps its lines.
std::string visible(const std::string &s, bool keep_lines = false);

} // namespace text
