// End-to-end cases written as text, in the files of tests/e2e/cases (their format is in
// cases/README.md): read, registered as GoogleTest tests of their own, and run by the harness,
// under tindle or, on request, under another shell.
#pragma once

#include "harness.h"

#include <set>
#include <string>
#include <vector>

namespace e2e
{

// One line of a note, in the manner of the Oils spec tests, that says what other shells give
// where a case differs from them on purpose: `## OK dash status: 2`, `## N-I bash/dash
// STDOUT:` ... `## END`, `## OK dash why: TEXT`.
struct Noted {
    std::string kind;                // OK, N-I or BUG
    std::vector<std::string> shells; // the shells it speaks of ("bash/dash": both)
    std::string field;               // stdout, stderr, status, after, absent, or why
    std::string name = {};           // the file, for after and absent
    std::string text = {};           // what the shells give there (a status in digits)
    int line = 0;
};

// One case of a file, as written.
struct TextCase {
    std::string file; // path of the case file
    int line = 0;     // of its `####` line
    std::string name; // after `#### `
    std::string id;   // the name made a test name: letters, digits and '_', unique in its file
    Case c;           // everything but the standard input's kind
    std::vector<std::string> ways = {"file"}; // the standard inputs it runs on, in turn
    std::vector<std::size_t> chunks = {};     // `## chunks:`, for every piped way
    int chunk_pause_ms = -1;                  // `## chunk-pause-ms:`
    enum class Shell { tindle, variant, sh } shell = Shell::tindle;
    std::vector<std::string> shell_vars = {}; // variables that name the shell under test
    std::string preload = {};                 // a library of the runner's, by name
    std::vector<std::string> labels = {};     // ctest labels
    std::vector<std::string> needs = {};      // programs the case needs on PATH
    std::vector<Noted> notes = {};
    // Whether valgrind can run it: it cannot start under a limit, with a standard descriptor
    // closed or with a preload of the case's own; `## label: no-valgrind` says so for others.
    bool under_valgrind() const;
};

// The cases of one file; a line the format does not allow is a parse error that names the file
// and line, in `error`.
std::vector<TextCase> read_cases(const std::string &path, std::string *error);

// Every *.test.sh file of the directory, sorted by name.
std::vector<std::string> case_files(const std::string &dir);

// What a case expects of another shell (a name, such as "dash"): its own expectation with the
// fields noted for that shell in their place.
struct AsNoted {
    Case c;
    std::string kind, why;        // the note's qualifier and reason; kind is "" when none
    std::set<std::string> fields; // the fields noted, named as mismatches() names them
};
AsNoted as_noted(const TextCase &tc, const std::string &shell);

// The row the harness runs for one way of a case, with `shell` (a path) in place of tindle
// when it is not empty: then started under its own name (so that its messages do not name
// the machine's path to it) and expected to give what the case notes for it.
Case row(const TextCase &tc, const std::string &way, const std::string &shell = "");

// Registers every case of every file of `dir` as a GoogleTest test, `STEM.ID` or
// `STEM.ID/WAY` when it runs on several inputs; a file that cannot be read becomes a failing
// test `STEM.file_cannot_be_read`. Their labels go to list_tests().
void register_cases(const std::string &dir);

// Labels of the registered tests for ctest, one line each: `NAME|LABEL,LABEL|yes`, or
// `NAME|LABELS|no: WHY` when valgrind cannot run it.
void list_tests(std::ostream &os);

// Runs the cases of `files` (paths, or topics such as "echo"; every file of `dir` when empty)
// under `shell` and writes, per case and way, whether it gives the same, differs as its notes
// say, differs where nothing is noted (and how), or differs from what is noted (what came and
// what was noted). Its status: 0, or 1 when a case is not as noted or a file cannot be read.
int compare(const std::string &dir, const std::vector<std::string> &files, const std::string &shell,
            std::ostream &os);

// Marks C++ tests whose names match `pattern` (a GoogleTest filter of '*' and '?') with ctest
// labels, for the listing; "no-valgrind" registers no twin under valgrind. Made as a static
// object beside the test, with the reason, which the listing shows.
struct Labelled {
    Labelled(const char *pattern, std::vector<std::string> labels, const char *why);
};

} // namespace e2e
