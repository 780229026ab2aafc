// The shell's messages for refused lines and unusable files, as the tests expect them.
#pragma once

#include <string>

namespace msg
{

inline const std::string kQuote = "tindle: Quote is not closed\n";
// Written in two pieces; together they make one line.
inline const std::string kPipe =
    "tindle: Pipe must be followed and preced by a command or redirection\n";

inline std::string too_many(char op)
{
    return std::string("tindle: too many ") + op + " in a row\n";
}

inline std::string out_missing(const std::string &op)
{
    return "tindle: " + op + ": must be followed by an outfile\n";
}

inline std::string in_missing(const std::string &op)
{
    return "tindle: " + op + ": must be followed by an infile\n";
}

inline std::string no_such(const std::string &path)
{
    return "tindle: " + path + ": No such file or directory\n";
}

inline std::string denied(const std::string &path)
{
    return "tindle: " + path + ": Permission denied\n";
}

} // namespace msg
