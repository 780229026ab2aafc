/*
 * Starts a program on a pseudo-terminal, types at it and collects what it writes. Reading goes
 * through one routine that appends to a single buffer; the searches for expected text and for
 * prompts both run over that buffer, each from its own position, so neither consumes what the
 * other needs. Typing is paced: a control key meant for Readline is held back while a prompt is
 * still due. Waits run against deadlines, and those that fail report a test failure with the
 * prompt, the bytes sent and the screen. A separate model turns the raw bytes into screen lines
 * and a cursor.
 */
#include "terminal.h"
#include "child.h"
#include "scratch.h"
#include "visible.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace ptyt
{

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using scratch::remove_tree;
using scratch::tmp_root;

std::string make_scratch()
{
    return scratch::make("tindle-pty");
}

// Clamped at 0 because poll takes a negative timeout as "wait forever", which would turn a passed
// deadline into a hang.
int ms_left(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

constexpr int kPromptTimeoutMs = 5000;
const std::string kDocPrompt = "> ";

bool is_enter(char c)
{
    return c == '\r' || c == '\n';
}

// Ctrl-C, Ctrl-\ and Ctrl-Z send their signals in either mode of the terminal, also to a
// program that runs; text is only queued. Every other control byte is Readline's to read.
bool for_readline(char c)
{
    // The cast matters where char is signed: there a UTF-8 byte such as 0xc3 would be negative,
    // pass the < 0x20 test and be taken for a control key.
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 || u == 0x7f) && !is_enter(c) && u != 0x03 && u != 0x1c && u != 0x1a;
}

} // namespace

std::string visible(const std::string &s)
{
    return text::visible(s, true);
}

// Replays the bytes on an 80-column grid without a bottom edge, so rows never scroll away.
// Printable bytes overwrite what is in their cell: "ab\b \b" leaves "a" with the cursor in column
// 1. Control bytes the model does not handle are collected in `unknown` for the caller to check.
Screen render(const std::string &bytes)
{
    constexpr std::size_t kCols = 80;
    Screen sc;
    sc.lines.emplace_back();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r') {
            sc.col = 0;
        } else if (u == '\n') {
            // Only the row changes; a return to column 0 needs its own '\r', which the terminal
            // normally puts before the newline on output.
            sc.row++;
        } else if (u == '\b') {
            sc.col = sc.col > 0 ? sc.col - 1 : 0;
        } else if (u == '\a') {
        } else if (u < 0x20 || u == 0x7f) {
            sc.unknown += c;
        } else {
            // The wrap is put off until another character comes: after exactly 80 characters the
            // cursor stays on the row with col 80, and the 81st goes to column 0 of the next row.
            // A '\r' in between returns to the start of the same row.
            if (sc.col == kCols) {
                sc.col = 0;
                sc.row++;
            }
            if (sc.lines.size() <= sc.row)
                sc.lines.resize(sc.row + 1);
            std::string &line = sc.lines[sc.row];
            if (line.size() <= sc.col)
                line.resize(sc.col + 1, ' ');
            line[sc.col++] = c;
        }
        // Keeps the cursor's row inside `lines` even when a newline has just moved it below the
        // last text.
        if (sc.lines.size() <= sc.row)
            sc.lines.resize(sc.row + 1);
    }
    // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    for (auto &line : sc.lines)
        line.erase(line.find_last_not_of(' ') + 1);
    return sc;
}

// Sends the line under the old prompt, since keys within it may still have to wait for that one,
// and only then sets the prompt that the line is to bring up. The "\n" in front accepts the prompt
// only at the start of a line.
bool run_line(Session &s, const std::string &line, const std::string &prompt)
{
    const bool sent = s.send(line + "\r");
    s.set_prompt(prompt);
    return sent && s.expect("\n" + prompt);
}

Session::Session(std::vector<std::string> env, std::string cwd, std::vector<std::string> argv)
{
    dir_ = make_scratch();
    if (dir_.empty()) {
        ADD_FAILURE() << "pty driver: mkdtemp: " << std::strerror(errno);
        closed_ = true;
        return;
    }
    // Outside the scratch directory, so that a listing of it shows only what the test made.
    std::string rc = tmp_root() + "/tindle-inputrc-XXXXXX";
    const int rc_fd = mkstemp(rc.data());
    if (rc_fd >= 0) {
        close(rc_fd);
        // Recorded only once the file exists, so the destructor unlinks nothing that was not made
        // here.
        inputrc_ = rc;
    }

    std::vector<std::string> defaults = {"TERM=dumb", "INPUTRC=" + inputrc_, "HOME=" + dir_,
                                         "PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
    // A program started in place of the shell finds the shell's path in TINDLE.
    if (!argv.empty())
        defaults.push_back(std::string("TINDLE=") + TINDLE_BIN);
    std::vector<std::string> vars = scratch::environment(std::move(defaults), env);
    // These pointers, like those in `args`, point into the strings of `vars` and `argv`; neither
    // vector may change between here and the fork.
    std::vector<char *> envp;
    for (auto &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    if (argv.empty())
        argv = {TINDLE_BIN};
    const std::string path = argv[0];
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string where = cwd.empty() ? dir_ : cwd;
    prompt_ = where + "$ ";

    winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ws.ws_row = 24;
    ws.ws_col = 80;
    child::Setup start;
    start.dir = where.c_str();
    start.path = path.c_str();
    start.argv = args.data();
    start.envp = envp.data();
    start.who = "pty driver";
    // forkpty has made the child a session leader on the slave side.
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0)
        child::exec_child(start);
    if (pid_ < 0) {
        ADD_FAILURE() << "pty driver: forkpty: " << std::strerror(errno);
        master_ = -1;
        closed_ = true;
        return;
    }
    // Close-on-exec keeps programs that the test starts later from holding the master side open.
    // Non-blocking mode makes a full input queue show up as EAGAIN in write_all, which can then
    // read output instead of getting stuck.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Session::~Session()
{
    // A reaped pid may already belong to another process, so it must not be signalled.
    if (pid_ > 0 && !reaped_) {
        // The shell leads its own session; its programs share its process group.
        kill(-pid_, SIGKILL);
        // Also reaches a child that has not yet become a group leader, for which the group kill
        // finds nothing. The blocking waitpid below relies on the child being killed.
        kill(pid_, SIGKILL);
        int ws;
        waitpid(pid_, &ws, 0);
    }
    if (master_ >= 0)
        close(master_);
    if (!dir_.empty())
        remove_tree(dir_);
    if (!inputrc_.empty())
        unlink(inputrc_.c_str());
}

// Cuts the bytes before each Enter and each Readline key, so that a key goes out only after the
// prompt it is meant for. With "ls\r\x04", "ls" is written at the Enter and "\r" at the Ctrl-D;
// then the prompt is awaited, and the last line writes "\x04". Plain text and Enter themselves
// never wait.
bool Session::send(const std::string &bytes)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); i++) {
        const bool enter = is_enter(bytes[i]);
        if (!enter && !for_readline(bytes[i]))
            continue;
        if (!write_all(bytes.substr(from, i - from)))
            return false;
        from = i;
        // Readline's next prompt comes after all that the shell has written so far: after the
        // Enter that hands a line over, or once the terminal is back in its line mode, where
        // another key did (Ctrl-D ends a document). Readline draws its prompt only once it has
        // taken the terminal out of that mode.
        if (enter) {
            readline_seen_ = readline_seen_ || reading_keys();
            // The position is taken before the Enter itself is written, so the prompt already on
            // the screen cannot pass for the next one.
            owed_ = true;
            owed_from_ = drain();
        } else if (!owed_ && readline_seen_) {
            // Drain first, then look at the mode: if the terminal is still in line mode
            // afterwards, the next prompt must lie beyond `at`. The other way round, a prompt
            // drawn between the two steps would be skipped and then waited for in vain.
            const std::size_t at = drain();
            if (!reading_keys()) {
                owed_ = true;
                owed_from_ = at;
            }
        }
        if (!enter && owed_ && !wait_for_prompt(bytes.substr(i)))
            return false;
    }
    return write_all(bytes.substr(from));
}

// Writes at once, with no wait for a prompt and no change to whether one is owed.
void Session::send_to_program(const std::string &bytes)
{
    write_all(bytes);
}

void Session::set_prompt(const std::string &prompt)
{
    prompt_ = prompt;
}

const std::string &Session::prompt() const
{
    return prompt_;
}

// read_some also returns true when nothing came, so only an unchanged buffer size shows that the
// output has run dry.
std::size_t Session::drain()
{
    std::size_t had;
    do {
        had = seen_.size();
    } while (read_some(0) && seen_.size() > had);
    return seen_.size();
}

// Canonical mode off is taken as the sign that keys are read one by one. A closed master or a
// failed tcgetattr counts as line mode.
bool Session::reading_keys() const
{
    termios modes;
    return master_ >= 0 && tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

// The session's prompt anywhere (it follows output that has no line end), a document's at the
// start of a line (elsewhere it is the text of a redirection).
bool Session::wait_for_prompt(const std::string &unsent)
{
    // Searches from owed_from_ and leaves mark_ alone, so a later expect can still match the same
    // prompt. On failure owed_ stays set, and the next Readline key waits again.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPromptTimeoutMs);
    for (;;) {
        if (seen_.find(prompt_, owed_from_) != std::string::npos ||
            seen_.find("\n" + kDocPrompt, owed_from_) != std::string::npos) {
            owed_ = false;
            return true;
        }
        const int left = ms_left(deadline);
        if (left == 0 || !read_some(left))
            break;
    }
    ADD_FAILURE() << "pty driver: "
                  << (closed_ ? "the terminal closed"
                              : "no prompt within " + std::to_string(kPromptTimeoutMs) + " ms")
                  << " after the last line (\"" << visible(prompt_) << "\", or \"" << kDocPrompt
                  << "\" at the start of a line); not sent: \"" << visible(unsent) << "\"\n"
                  << report();
    return false;
}

bool Session::write_all(const std::string &bytes)
{
    // Logged before the write, so a report after a failure also shows bytes that did not get
    // through; the failure message gives the count that did.
    sent_ += bytes;
    std::size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(5000);
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t w = write(master_, bytes.data() + done, bytes.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (Clock::now() >= deadline)
            break;
        // The terminal's input queue is full: take its output meanwhile so the shell can go on.
        read_some(10);
    }
    if (done < bytes.size()) {
        ADD_FAILURE() << "pty driver: could only send " << done << " of " << bytes.size()
                      << " bytes\n"
                      << report();
        return false;
    }
    return true;
}

// False means only that the terminal is closed. A timeout or an interrupted call returns true
// without new bytes, so callers must keep their own deadline.
bool Session::read_some(int timeout_ms)
{
    if (closed_ || master_ < 0)
        return false;
    pollfd p{master_, POLLIN, 0};
    const int n = poll(&p, 1, timeout_ms);
    if (n <= 0)
        return true;
    char buf[4096];
    const ssize_t got = read(master_, buf, sizeof buf);
    if (got > 0) {
        seen_.append(buf, buf + got);
        return true;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // EIO: every holder of the slave side has closed it.
    closed_ = true;
    return false;
}

// Searches what has already arrived before reading more, so text that came before the terminal
// closed is still found. A match moves the mark behind itself: with "a$ b$ " on the screen,
// expecting "$ " moves it from 0 to 3, and a second time to 6.
bool Session::expect(const std::string &text, int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::size_t at = seen_.find(text, mark_);
        if (at != std::string::npos) {
            mark_ = at + text.size();
            return true;
        }
        const int left = ms_left(deadline);
        if (left == 0 || !read_some(left)) {
            ADD_FAILURE() << "pty driver: "
                          << (closed_ ? "the terminal closed"
                                      : "timed out after " + std::to_string(timeout_ms) + " ms")
                          << " waiting for \"" << visible(text) << "\"\n"
                          << report();
            return false;
        }
    }
}

bool Session::expect_line_mode(int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (reading_keys()) {
        // The mode changes without a byte of output: look again now and then.
        const int left = ms_left(deadline);
        if (left == 0) {
            ADD_FAILURE() << "pty driver: the terminal still out of its line mode after "
                          << timeout_ms << " ms\n"
                          << report();
            return false;
        }
        read_some(left < 10 ? left : 10);
    }
    return true;
}

// Reads for the full time even when output pauses; only a closed terminal ends it sooner.
void Session::pump(int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    int left;
    while ((left = ms_left(deadline)) > 0 && read_some(left)) {
    }
}

std::string Session::screen() const
{
    return seen_;
}

std::string Session::since_mark() const
{
    return seen_.substr(mark_);
}

int Session::wait_exit(int timeout_ms)
{
    // A child can be waited for only once, so later calls return the stored status.
    if (reaped_)
        return status_;
    if (pid_ <= 0)
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int ws;
        const pid_t w = waitpid(pid_, &ws, WNOHANG);
        if (w == pid_) {
            reaped_ = true;
            status_ = child::decode_status(ws);
            // What the shell wrote last may still be on its way to the master side; the
            // terminal closes after it (unless a leftover process still holds it).
            const auto drained = Clock::now() + std::chrono::milliseconds(500);
            int rest;
            while (!closed_ && (rest = ms_left(drained)) > 0)
                read_some(rest);
            return status_;
        }
        // Computed after the waitpid, so even a timeout of 0 checks the child once.
        const int left = ms_left(deadline);
        if (w < 0 || left == 0) {
            ADD_FAILURE() << "pty driver: the shell did not end within " << timeout_ms << " ms\n"
                          << report();
            return -1;
        }
        // Reading while waiting keeps the shell from blocking on a full output queue and never
        // ending. Once the terminal is closed read_some returns immediately, and the sleep keeps
        // the loop from spinning.
        if (!read_some(left < 20 ? left : 20))
            usleep(2000);
    }
}

// Setting a new size on the master makes the kernel send SIGWINCH to the terminal's foreground
// process group.
void Session::resize(unsigned short rows, unsigned short cols)
{
    winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ws.ws_row = rows;
    ws.ws_col = cols;
    if (master_ < 0 || ioctl(master_, TIOCSWINSZ, &ws) != 0)
        ADD_FAILURE() << "pty driver: TIOCSWINSZ: " << std::strerror(errno);
}

std::string Session::dir() const
{
    return dir_;
}

pid_t Session::pid() const
{
    return pid_;
}

std::string Session::report() const
{
    return "--- prompt ---\n" + visible(prompt_) + "\n--- sent ---\n" + visible(sent_) +
           "\n--- screen (" + std::to_string(seen_.size()) + " bytes, mark at " +
           std::to_string(mark_) + ") ---\n" + visible(seen_) + "\n--- end ---";
}

} // namespace ptyt
