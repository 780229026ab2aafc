// The shell's messages as the tests expect them, each written once: a test that names a message
// says it from here. A message that ends its line has its "\n"; on a terminal that is "\r\n"
// (on_terminal).
#pragma once

#include <string>

namespace msg
{

// The start of every message of the shell's own.
inline const std::string kTindle = "tindle: ";

// Refused lines.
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

// Files and programs the shell cannot use.
inline std::string no_such(const std::string &path)
{
    return "tindle: " + path + ": No such file or directory\n";
}

inline std::string denied(const std::string &path)
{
    return "tindle: " + path + ": Permission denied\n";
}

// A path that the search for a program found but may not run, in its own lower case.
inline std::string exec_denied(const std::string &path)
{
    return "tindle: " + path + ": permission denied\n";
}

// A program or script that could not start, with the system's reason.
inline std::string cannot_run(const std::string &path, const std::string &reason)
{
    return "tindle: " + path + ": " + reason + "\n";
}

inline const std::string kNotFound = "command not found";

inline std::string not_found(const std::string &name)
{
    return name + ": " + kNotFound + "\n";
}

// What the shell could not make.
inline const std::string kMallocFailed = "tindle: malloc failed\n";
// The same, as the status line of an environment that could not be built gives it on standard
// output, without its line end.
inline const std::string kMallocFailedStatus = "tindle: malloc failed";
inline const std::string kPipeFailed = "tindle: pipe failed\n";

inline std::string fork_failed(const std::string &reason)
{
    return "tindle: fork failed: " + reason + "\n";
}

inline std::string read_error(const std::string &reason)
{
    return "tindle: read error: " + reason + "\n";
}

// A built-in whose output could not be written.
inline std::string write_error(const std::string &name, const std::string &reason)
{
    return "tindle: " + name + ": write error: " + reason + "\n";
}

// Here-documents.
inline const std::string kDocPrefix = "tindle: here-document: ";

inline std::string heredoc(const std::string &reason)
{
    return kDocPrefix + reason + "\n";
}

inline std::string heredoc_signal(int sig)
{
    return kDocPrefix + "reader ended by signal " + std::to_string(sig) + "\n";
}

// The history file; every history message starts with kHistoryPrefix.
inline const std::string kHistoryPrefix = "tindle: history:";

inline std::string history(const std::string &file, const std::string &reason)
{
    return kHistoryPrefix + " " + file + ": " + reason + "\n";
}

// The lines the session could not write when it ended ("2 lines").
inline std::string history_unwritten(const std::string &file, const std::string &lines,
                                     const std::string &reason)
{
    return kHistoryPrefix + " " + file + ": " + lines + " not written: " + reason + "\n";
}

// The Readline module; every one of its messages starts with kReadlinePrefix.
inline const std::string kReadlinePrefix = "tindle: readline:";

// Why the module at `path` cannot serve.
inline std::string module_failure(const std::string &path, const std::string &why)
{
    return kReadlinePrefix + " " + path + ": " + why + "\n";
}

inline std::string no_module(const std::string &path, const std::string &reason)
{
    return module_failure(path, "cannot open shared object file: " + reason);
}

// A name on the way to the module that another user can change.
inline std::string module_refused(const std::string &path, const std::string &culprit)
{
    return module_failure(path, "refused: another user can change " + culprit);
}

// The built-ins' own, without a line end: exit's, cd's, and unset's, which goes to the
// commands' output; export's has one.
inline std::string exit_numeric(const std::string &arg)
{
    return "tindle: exit " + arg + ": numeric argument required";
}

inline const std::string kExitTooMany = "tindle: exit too many arguments";
inline const std::string kCdTooMany = "cd: too many argument";
inline const std::string kCdHomeNotSet = "cd: HOME not set";
inline const std::string kCdMissing = "No suck file or directory";

inline std::string export_invalid(const std::string &name)
{
    return "bash: export: `" + name + "': not a valid identifier\n";
}

inline std::string unset_invalid(const std::string &name)
{
    return "bash: unset: `" + name + "': not a valid identifier";
}

// Starting the shell.
inline const std::string kUsage =
    "usage: tindle [-eilsvx] [-o OPTION] [FILE | -c TEXT]\n"
    "  tindle          read lines from standard input (with a prompt at a\n"
    "                  terminal)\n"
    "  tindle FILE     read the lines of FILE (a first line starting with #!\n"
    "                  is skipped)\n"
    "  tindle -c TEXT  run the lines of TEXT\n"
    "  -s              read the lines from standard input\n"
    "  -i              interactive: prompts even without a terminal\n"
    "  -l, --login     a login shell (it reads no file all the same)\n"
    "  -e              end after the first line whose status is not 0\n"
    "  -x              write each command to standard error before it runs\n"
    "  -v              write each line to standard error as it is read\n"
    "  -o errexit, -o xtrace, -o verbose   the same as -e, -x, -v\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// The first line of a refused start; the usage follows it.
inline std::string unknown_option(const std::string &option)
{
    return "tindle: " + option + ": unknown option\n";
}

inline std::string needs_argument(const std::string &option)
{
    return "tindle: " + option + ": option requires an argument\n";
}

// A text as a terminal shows it: every line end is "\r\n".
inline std::string on_terminal(const std::string &text)
{
    std::string shown;
    for (const char ch : text)
        shown += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return shown;
}

} // namespace msg
