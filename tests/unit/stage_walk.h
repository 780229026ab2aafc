// The line handler's stages up to the built command list, without running
// anything: shared by the fuzzer and its regression table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace walk
{

// Where the walk stopped: the stage that refused the line, or kBuilt.
enum class Stop { kSyntax, kSpacing, kOutput, kInput, kStatus, kBuild, kBuilt };

// A command as built. Descriptors above 2 all read as kOpen.
constexpr int kOpen = 3;
struct Cmd {
    int fd_in;
    int fd_out;
    std::vector<std::string> args;
    bool operator==(const Cmd &) const = default;
};

struct Result {
    Stop stop;
    int exit_code;
    std::vector<Cmd> cmds;
    // Descriptors of the built list that were not open, or open without
    // close-on-exec (a program would inherit them).
    int bad_fds;
    // A redirection stage left words other than those before it less its
    // operators and their operands.
    bool bad_cut;
};

// Status of the line before: what $? shows.
constexpr int kPreviousStatus = 3;

// What a here-document reads: two delimiters a line may pick, then more.
constexpr char kStdinText[] = "line one\nEOF\nx\n$HOME '$USER'\nEND\nlast";

// The line of an input: its bytes up to the first '\n' or NUL. Every '/'
// becomes '.', so that a redirection can only name a file in the working
// directory (the fuzzer runs as whoever started it, root included).
std::string first_line(const uint8_t *data, size_t size);

// Runs line through syntax check, spacing, output and input redirection,
// status text and command building with a fixed environment, then releases
// everything and closes the line's descriptors as the line handler does.
// Standard input must already be a rewound file holding kStdinText.
Result run_line(const std::string &line);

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
