// Runs the built shell on a script in a fresh scratch directory and compares
// what it wrote, its status and the files it left with a table row.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace e2e
{

struct Result {
    std::string out, err;
    int status;     // exit code, or 128+N after signal N; -1 when the run could not be made
    bool timed_out; // the process group was killed after Options::timeout_ms
};

struct Options {
    std::vector<std::string> env; // extra/overriding "K=V" entries ("K" alone is passed as is;
                                  // a key given twice here is passed twice, in order)
    bool clear_env = false;       // start from an empty environment (then only `env`)
    std::map<std::string, std::string>
        files;          // path (relative to scratch) -> content, made before the run
    std::string binary; // empty: the built tindle
    std::vector<std::string> args = {}; // arguments after the program's name
    std::string argv0 = {}; // the program's name as it is told (empty: its path), as login
                            // tells a login shell "-tindle"; not under valgrind
    int timeout_ms = 20000;
    bool stdin_pipe = false; // feed the script through a pipe instead of a seekable file
    bool packets = false;    // with stdin_pipe: a pipe made with O_DIRECT, each write a packet
    bool seqpacket = false;  // with stdin_pipe: a socket of packets (SOCK_SEQPACKET) in place
                             // of the pipe, each write a packet
    // How the world may start a shell: limits (setrlimit, soft and hard), standard descriptors
    // closed, and signals ignored, as the shell finds them at its start.
    std::vector<std::pair<int, rlim_t>> limits = {};
    std::vector<int> closed = {};  // among 0, 1 and 2
    std::vector<int> ignored = {}; // signal numbers
    // FIFOs made in the scratch directory: each has a writer that opens it once, writes the
    // content and closes it (a writer still waiting when the shell has ended is killed).
    std::map<std::string, std::string> fifos = {};
    // With stdin_pipe: the script is fed up to the end of the first `pause_after`, then
    // at_pause is called with the shell's pid (to act on the shell while it waits for
    // more), then the rest is fed.
    std::string pause_after = {};
    std::function<void(pid_t)> at_pause = {};
    // With stdin_pipe: the script is fed in pieces of these sizes, in turn, with a pause of
    // chunk_pause_ms after each (a writer that lags, or writes in odd pieces).
    std::vector<std::size_t> chunks = {};
    int chunk_pause_ms = 0;
};

// One finished run. The scratch directory lives as long as this object.
struct Run {
    Result r;
    std::string dir; // the scratch directory, the shell's cwd and HOME (symbolic links resolved)
    pid_t pid = -1;  // the shell's process id, its $$ (-1 when it could not be started)
    // Contents of a file of the scratch directory; a file that cannot be read is a test failure
    // (ask exists() first when its absence is an answer).
    std::string read(const std::string &rel) const;
    bool exists(const std::string &rel) const;
    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run();
};

// Runs the shell with `script` on standard input, in a fresh scratch directory that is its cwd.
// Default environment: PATH=/usr/local/bin:/usr/bin:/bin, HOME=<scratch>, TERM=dumb, LC_ALL=C,
// then Options::env. Standard input is a regular file (seekable) unless Options::stdin_pipe.
// With TINDLE_E2E_VALGRIND=1 in the test's own environment, tindle and tindle-variant run under
// valgrind's memcheck with 10 times the timeout; a memory error, a block definitely or
// indirectly lost, or a descriptor other than 0, 1 and 2 open at exit is a test failure that
// shows the log.
std::unique_ptr<Run> run(const std::string &script, const Options &opt = {});

// A row of a table.
struct Case {
    std::string name;                               // shown on failure
    std::string script;                             // fed to stdin
    std::string out;                                // expected stdout, exact
    std::string err;                                // expected stderr, exact
    int status;                                     // expected exit status
    std::map<std::string, std::string> before = {}; // files made before
    std::map<std::string, std::string> after = {};  // files expected after (exact contents)
    std::vector<std::string> env = {};              // extra env
    Options opt = {}; // how the shell is started; env and before above are added to it
    std::vector<std::string> absent = {}; // files that must not exist after the run
    // "@D" in out, err and the contents of after stands for the scratch directory, "@P" for
    // its parent, "@$" for the shell's process id.
    bool dir_marks = false;
};

// Runs one row and EXPECTs each field, with the row's name, its standard input when piped and
// its script (unless long) in the failure message.
void check(const Case &c, const std::string &binary = "");
// The options a row runs with: its own, with its env and its files before added.
Options options_of(const Case &c);
// What a finished run of the row does not match, one entry a field ("stdout: got \"x\n\",
// expected \"y\n\""): stdout, stderr, status, the files after and the absent ones, a timeout.
// Empty when it matches. The fields named in `noted` ("stdout", "after f", "absent g") say
// "noted" in place of "expected".
std::vector<std::string> mismatches(const Case &c, const Run &run,
                                    const std::set<std::string> &noted = {});

// Every row of a table, in order.
void check_all(const std::vector<Case> &cases, const std::string &binary = "");

// The rows twice: the script on a seekable file, then on a pipe, which the shell cannot seek
// back on.
std::vector<Case> on_file_and_pipe(std::vector<Case> rows);
// The rows started with exactly `env` and then each row's own env as the process environment.
std::vector<Case> started_with(const std::vector<std::string> &env, std::vector<Case> rows);
// The rows with dir_marks set: their expected texts name the scratch directory.
std::vector<Case> naming_the_dir(std::vector<Case> rows);

// Equal bytes; otherwise the sizes and where they first part, so that a big output does not
// flood the failure message.
testing::AssertionResult same_bytes(const std::string &got, const std::string &want);

// `s` written `n` times: big inputs and files for tables.
std::string repeat(const std::string &s, std::size_t n);
// Bytes with control characters made visible ("\n", "\t", "\x1b"), for failure messages.
std::string visible(const std::string &s);

} // namespace e2e
