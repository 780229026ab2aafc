// One typed line through the shell's own line handler up to its built
// command list (ox_line_prepare), nothing run: shared by the fuzzer and its
// regression table, which look at what a user of the handler sees.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace walk
{

// A command as built. Descriptors above 2 all read as kOpen.
constexpr int kOpen = 3;
struct Cmd {
    int fd_in;
    int fd_out;
    std::vector<std::string> args;
    bool operator==(const Cmd &) const = default;
};

struct Result {
    int verdict; // kLineReady, kLineDone or kLineEndShell
    int exit_code;
    bool group; // a child copy of the shell would run the list
    std::vector<Cmd> cmds;
    // Descriptors of the built list that were not open, or open without
    // close-on-exec (a program would inherit them).
    int bad_fds;
    // The built commands' words are not the line's words less its
    // redirections, cut at its pipes (see words_match).
    bool bad_cut;
    // How far standard input was read once the handler was done: its
    // documents, kept or dropped.
    off_t stdin_offset;
    // A line the shell goes on from read other than its documents (see
    // documents_end), or one that ends it read anything.
    bool bad_documents;
    // The normaliser's shortcut took the line as normal, and its spacing
    // passes give another text.
    bool bad_shortcut;
};

// Status of the line before: what $? shows.
constexpr int kPreviousStatus = 3;

// What a here-document reads: two delimiters a line may pick, then more.
constexpr char kStdinText[] = "line one\nEOF\nx\n$HOME '$USER'\nEND\nlast";

// The line of an input: its bytes up to the first '\n' or NUL. Every '/'
// becomes '.', so that a redirection can only name a file in the working
// directory (the fuzzer runs as whoever started it, root included).
std::string first_line(const uint8_t *data, size_t size);

// Takes line through ox_line_prepare with a fixed environment, the status
// before kPreviousStatus, then releases what it made with ox_line_release and
// hands back what the reader took ahead, as the shell does before a program.
// Standard input must already be a rewound file holding kStdinText, and no
// terminal.
Result run_line(const std::string &line);

// Whether cmds are the commands line must build, by the slow reference of
// the line stages: the line normalised, less its redirections, cut at its
// pipes into words. A word without '$' loses only its quotes; one with a '$'
// stays one word, whatever it expands to.
bool words_match(const std::string &line, const std::vector<Cmd> &cmds);

// How far reading the documents of line takes standard input when it holds
// kStdinText: each "<<" that has an operand reads the lines up to the one
// that is its operand as written (quotes and all), or to the end. The words
// are those of the normalised line as the input stage sees it: less the
// output redirections, unless one of them has no target. For a line that
// the syntax check lets through.
off_t documents_end(const std::string &line);

// A new anonymous file holding kStdinText, put on descriptor 0 and rewound.
// 0, or -1 when it cannot be made.
int install_stdin();
// Puts standard input back at the start of kStdinText.
void rewind_stdin();

// The descriptors from lo to hi that are open.
std::vector<int> open_fds(int lo, int hi);

// Removes every entry of the directory dir (files only: no stage makes any
// other kind).
void empty_dir(const char *dir);

} // namespace walk
