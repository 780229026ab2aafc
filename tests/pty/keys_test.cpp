// Ctrl-C and Ctrl-\ at the prompt and while a program runs, at a terminal.
#include "child.h"
#include "messages.h"
#include "terminal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ptyt::run_line;

const char *const kUp = "\x1b[A";
const char *const kCtrlC = "\x03";
const char *const kCtrlBackslash = "\x1c";
const char *const kCtrlD = "\x04";

// Readline would show these if it echoed the keys itself before the handler's text.
void expect_no_echoed_keys(const std::string &screen)
{
    EXPECT_EQ(screen.find("^C"), std::string::npos) << ptyt::visible(screen);
    EXPECT_EQ(screen.find("^\\"), std::string::npos) << ptyt::visible(screen);
}

// True once `parent` has a child whose command name is `comm` (it has called execve).
bool wait_for_child(pid_t parent, const std::string &comm, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const child::Proc &p : child::processes())
            if (p.ppid == parent && p.comm == comm)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no child \"" << comm << "\" of " << parent << " within " << timeout_ms
                  << " ms";
    return false;
}

// True once a process of the terminal's session `session` waits in an open (of a FIFO that
// nobody opens from the other end).
bool wait_for_open(pid_t session, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const child::Proc &p : child::processes())
            if (p.session == session && p.state == 'S' && child::waiting_call(p.pid) == SYS_openat)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no process of session " << session << " waits in an open within "
                  << timeout_ms << " ms";
    return false;
}

TEST(Keys, CtrlCDropsTheTypedText)
{
    const struct {
        std::string typed;
        std::string never; // what running the text would show, if anything
    } rows[] = {
        {"echo dropped", "\ndropped"},
        {"cat < missing", msg::kTindle + "missing"},
        // Run, these would end the shell, which goes on instead.
        {"exit 3", ""},
        {"   ", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("typed \"" + row.typed + "\"");
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        // Status 127, and an entry in the history.
        ASSERT_TRUE(run_line(s, "nosuchcmd", prompt));
        s.send(row.typed);
        ASSERT_TRUE(s.expect(row.typed));
        s.send(kCtrlC);
        // A line end, then the same prompt with an empty line.
        EXPECT_TRUE(s.expect("\n" + prompt));
        // Nothing ran: the status is the one before.
        s.send("echo $?\r");
        EXPECT_TRUE(s.expect("\n127\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        // Not in the history either: two steps back is the line before it.
        s.send(std::string(kUp) + kUp + "\r");
        EXPECT_TRUE(s.expect("\nnosuchcmd: " + msg::kNotFound));
        EXPECT_TRUE(s.expect("\n" + prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 127);
        if (!row.never.empty()) {
            EXPECT_EQ(s.screen().find(row.never), std::string::npos) << ptyt::visible(s.screen());
        }
        expect_no_echoed_keys(s.screen());
    }
}

// The key lands wherever Readline happens to be, now and then inside its redraw of what was
// just typed; the text must not be written again on the fresh line.
TEST(Keys, CtrlCRightAfterTypingNeverWritesTheTextAgain)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    for (int round = 0; round < 150; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string typed = "echo round" + std::to_string(round);
        s.send(typed);
        ASSERT_TRUE(s.expect(typed));
        s.send(kCtrlC);
        ASSERT_TRUE(s.expect("\n" + prompt));
        s.pump(10); // a late piece of a redraw would show up here
        const std::string screen = s.screen();
        const std::string tail = typed + "\r\n" + prompt;
        ASSERT_TRUE(screen.size() >= tail.size() &&
                    screen.compare(screen.size() - tail.size(), tail.size(), tail) == 0)
            << "the fresh line is not the prompt alone:\n"
            << ptyt::visible(screen);
    }
    s.send("echo $?\r");
    EXPECT_TRUE(s.expect("\n0\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Keys, CtrlCOnAnEmptyPromptGivesAFreshOne)
{
    for (const int presses : {1, 3}) {
        SCOPED_TRACE(std::to_string(presses) + " Ctrl-C");
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        for (int i = 0; i < presses; i++) {
            s.send(kCtrlC);
            EXPECT_TRUE(s.expect("\n" + prompt));
        }
        // Still there, and the status is still 0.
        s.send("echo $?\r");
        EXPECT_TRUE(s.expect("\n0\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        expect_no_echoed_keys(s.screen());
    }
}

// Each press writes "bozoman" right after the text on the screen; the prompt and the line
// being edited then come again on the next line, so that the screen ends with what Enter runs.
TEST(Keys, CtrlBackslashWritesRightAfterTheTypedText)
{
    const struct {
        std::string typed;
        int presses;
    } rows[] = {
        {"echo kept", 1},
        {"echo kept", 2},
        {"", 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("typed \"" + row.typed + "\", " + std::to_string(row.presses) + " Ctrl-\\");
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        // The key must not overtake the text on its way to the shell.
        if (!row.typed.empty()) {
            s.send(row.typed);
            ASSERT_TRUE(s.expect(row.typed));
        }
        for (int i = 0; i < row.presses; i++) {
            s.send(kCtrlBackslash);
            EXPECT_TRUE(s.expect("bozoman\r\n" + prompt + row.typed));
        }
        EXPECT_NE(s.screen().find(prompt + row.typed + "bozoman\r\n"), std::string::npos)
            << ptyt::visible(s.screen());
        // The line being edited is as it was: it can be finished and run.
        s.send(" again\r");
        const std::string output = row.typed.empty() ? "again: " + msg::kNotFound : "kept again";
        EXPECT_TRUE(s.expect("\n" + output));
        EXPECT_TRUE(s.expect("\n" + prompt));
        s.send(kCtrlD);
        s.wait_exit();
        expect_no_echoed_keys(s.screen());
    }
}

TEST(Keys, CtrlBackslashThenEnterRunsTheLine)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    s.send("echo kept");
    ASSERT_TRUE(s.expect("echo kept"));
    s.send(kCtrlBackslash);
    EXPECT_TRUE(s.expect("bozoman"));
    EXPECT_NE(s.screen().find(prompt + "echo keptbozoman"), std::string::npos)
        << ptyt::visible(s.screen());
    s.send("\r");
    EXPECT_TRUE(s.expect("\nkept\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    // The status is the line's, untouched by the key.
    s.send("echo $?\r");
    EXPECT_TRUE(s.expect("\n0\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
    expect_no_echoed_keys(s.screen());
}

// A script read from a file while the terminal is still the shell's: the handlers belong to
// the prompt, so the keys end the script as in other shells and write nothing into its output.
TEST(Keys, KeysEndAScriptThatIsNotReadFromTheTerminal)
{
    const struct {
        const char *key;
        int status; // the shell itself ends by the signal
    } rows[] = {
        {kCtrlC, 130},
        {kCtrlBackslash, 131},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("key " + ptyt::visible(row.key));
        ptyt::Session s({}, "",
                        {"/bin/sh", "-c",
                         "printf 'sleep 5\\necho after\\n' > script; "
                         "ulimit -c 0; exec \"$TINDLE\" < script > out"});
        ASSERT_TRUE(wait_for_child(s.pid(), "sleep", 5000));
        s.send(row.key);
        EXPECT_EQ(s.wait_exit(), row.status);
        std::ifstream out(s.dir() + "/out", std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(out)),
                                  std::istreambuf_iterator<char>());
        EXPECT_EQ(written, "");
    }
}

// As other interactive shells: a plain kill does not end it, and its programs get SIGTERM at
// its default.
TEST(Keys, AnInteractiveShellIgnoresSIGTERM)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_EQ(kill(s.pid(), SIGTERM), 0);
    s.send("echo alive\r");
    EXPECT_TRUE(s.expect("\nalive\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    s.send("sh -c 'kill -TERM $$'\r");
    EXPECT_TRUE(s.expect(prompt));
    s.send("echo $?\r");
    EXPECT_TRUE(s.expect("\n143\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// An open that waits for ever (a FIFO nobody opens from the other end) ends at Ctrl-C: the line
// is dropped with 130, its document is never asked for, and the next prompt works.
TEST(Keys, CtrlCEndsARedirectionsOpenThatWaits)
{
    const char *const lines[] = {"cat < fifo", "echo x > fifo", "echo x >> fifo",
                                 "cat << E > fifo"};
    for (const std::string line : lines) {
        SCOPED_TRACE(line);
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_EQ(mkfifo((s.dir() + "/fifo").c_str(), 0600), 0);
        ASSERT_TRUE(s.expect(prompt));
        s.send(line + "\r");
        // Sooner, the key would drop the line being read, or come before the open.
        ASSERT_TRUE(wait_for_open(s.pid(), 5000));
        s.send(kCtrlC);
        ASSERT_TRUE(s.expect(prompt));
        s.send("echo status $?\r");
        EXPECT_TRUE(s.expect("\nstatus 130\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        EXPECT_EQ(s.screen().find("\n> "), std::string::npos) << "a document was asked for";
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

} // namespace
