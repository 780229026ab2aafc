// Drives the built shell through a pseudo-terminal, as a user at a terminal would.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ptyt
{

class Session
{
  public:
    // Starts the shell on a new 80x24 pseudo-terminal with TERM=dumb, INPUTRC=<empty file>,
    // HOME=<scratch>, PATH=/usr/local/bin:/usr/bin:/bin, LC_ALL=C, then `env` ("K=V" entries
    // overriding those). cwd: `cwd`, or the scratch directory when empty. `argv`: the program
    // and its arguments in place of the shell (for a shell started by another program); the
    // shell's path is in TINDLE of its environment. The session's prompt is at first the
    // working directory and "$ ".
    explicit Session(std::vector<std::string> env = {}, std::string cwd = "",
                     std::vector<std::string> argv = {});
    ~Session(); // kills and reaps the shell if still running, removes the scratch directory
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Raw bytes: "\x03" Ctrl-C, "\x1c" Ctrl-\, "\x04" Ctrl-D, "\x1b[A" up arrow, "\r" Enter.
    // A key that Readline reads (any control byte but Enter and the three keys that send a
    // signal: Ctrl-D, Tab, Backspace, an arrow...) waits until Readline reads again: after an
    // Enter, and where the terminal is back in its line mode when Readline was seen to take it
    // out (Ctrl-D ended a document, say), for the session's prompt or a document's "> " at the
    // start of a line. Sent sooner, the line mode could take it for its own (Ctrl-D: Readline
    // gets a NUL). No prompt within 5 s: a test failure with the report, the rest unsent, and
    // false.
    bool send(const std::string &bytes);
    // Bytes for a program that reads the terminal while its line runs (Ctrl-D to end cat's
    // input), sent at once: the test has seen the program wait for them.
    void send_to_program(const std::string &bytes);
    // The prompt that send waits for from now on (after a cd; run_line sets it).
    void set_prompt(const std::string &prompt);
    const std::string &prompt() const;
    // Waits until `text` appears in the output received after the previous successful match.
    // On timeout (or when the terminal closes first): a test failure showing what was sent and
    // the whole screen text so far, and false.
    bool expect(const std::string &text, int timeout_ms = 5000);
    // Waits until the terminal is in its line mode, where Enter ends a line: as Readline leaves
    // it with the line or the end of input, for a program that reads lines. On timeout: a test
    // failure with the report, and false.
    bool expect_line_mode(int timeout_ms = 5000);
    // Reads whatever arrives within `ms` (to look at since_mark() after a quiet spell).
    void pump(int ms);
    std::string screen() const;     // everything received so far
    std::string since_mark() const; // received since the last match
    // Exit status (128+N after signal N); -1 on timeout, with a test failure.
    int wait_exit(int timeout_ms = 5000);
    // Sets the terminal's size, as a terminal window does when it is resized: the kernel
    // sends SIGWINCH to the foreground process group.
    void resize(unsigned short rows, unsigned short cols);
    std::string dir() const; // the scratch directory (symbolic links resolved)
    pid_t pid() const;       // the shell's process id

  private:
    bool read_some(int timeout_ms); // false once the terminal is closed and drained
    bool write_all(const std::string &bytes);
    std::size_t drain();       // takes in what has come; the size of seen_
    bool reading_keys() const; // the terminal out of its line mode, as Readline sets it
    bool wait_for_prompt(const std::string &unsent);
    std::string report() const;

    std::string dir_;
    std::string inputrc_;
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    bool reaped_ = false;
    bool closed_ = false; // the slave side is gone: no more output will come
    std::string seen_;
    std::size_t mark_ = 0;
    std::string sent_;
    std::string prompt_;
    // A prompt is owed from here in seen_ on: what came before was drawn before the last line.
    bool owed_ = true;
    std::size_t owed_from_ = 0;
    bool readline_seen_ = false; // the terminal out of its line mode at an Enter
};

// Types `line` and Enter, and waits for `prompt` on a line of its own after it (a prompt
// redrawn on the same line starts with a carriage return instead): the session's prompt from
// then on.
bool run_line(Session &s, const std::string &line, const std::string &prompt);

// Bytes with control characters made visible, for failure messages.
std::string visible(const std::string &s);

// What an 80-column terminal shows once `bytes` have driven it, as the shell drives one
// with TERM=dumb: a byte from 0x20 up at the cursor, which moves on (to the next line
// after the last column); "\r", "\n" and "\b" move the cursor; the bell shows nothing.
// Any other control byte is no part of that and lands in `unknown`.
struct Screen {
    std::vector<std::string> lines; // without trailing blanks
    std::size_t row = 0;            // the cursor
    std::size_t col = 0;
    std::string unknown;
    std::string cursor_line() const
    {
        return row < lines.size() ? lines[row] : "";
    }
};
Screen render(const std::string &bytes);

} // namespace ptyt
