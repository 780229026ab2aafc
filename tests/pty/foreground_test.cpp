// The terminal held as a shell holds it: each line's programs in a foreground process group of
// their own, the terminal and its modes taken back after the line, and given back whole when
// the shell ends.
#include "child.h"
#include "messages.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using ptyt::run_line;

const char *const kCtrlC = "\x03";
const char *const kCtrlBackslash = "\x1c";
const char *const kCtrlD = "\x04";
const char *const kCtrlZ = "\x1a";

using child::Proc;
using child::processes;

// A process of the terminal's session named `comm` (and a child of `parent` unless that is 0)
// that sleeps, as a program blocked reading the terminal does; -1 and a failure after the
// timeout, with what was found.
pid_t sleeping(pid_t session, const std::string &comm, pid_t parent = 0, int timeout_ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
        seen.clear();
        for (const Proc &p : processes()) {
            if (p.session != session || p.comm != comm || (parent != 0 && p.ppid != parent))
                continue;
            if (p.state == 'S')
                return p.pid;
            seen += " " + std::to_string(p.pid) + ":" + p.state;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no sleeping \"" << comm << "\" in session " << session << " within "
                  << timeout_ms << " ms; found:" << (seen.empty() ? " none" : seen);
    return -1;
}

// Whether pid is blocked in an open (openat on x86_64, or open), as a FIFO's open waits.
bool in_open(pid_t pid)
{
    const long nr = child::waiting_call(pid);
    return nr == 257 || nr == 2;
}

bool wait_in_open(pid_t pid, int timeout_ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (in_open(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the shell " << pid << " never waited in an open";
    return false;
}

bool have(const char *path)
{
    return access(path, X_OK) == 0;
}

// The two ways a terminal session starts: the shell as the session leader (a terminal window,
// tmux), or under a parent that leads it (Python's subprocess.run, make).
struct Start {
    const char *name;
    bool under_parent;
};
constexpr Start kStarts[] = {{"a session leader", false}, {"under a parent process", true}};

struct Shell {
    std::unique_ptr<ptyt::Session> s;
    std::string prompt;
    pid_t pid = -1; // the shell itself
};

// Starts the shell and waits for its first prompt.
Shell start(const Start &how, std::vector<std::string> env = {})
{
    Shell sh;
    std::vector<std::string> argv;
    if (how.under_parent)
        argv = {TINDLE_PTY_PARENT, TINDLE_BIN};
    sh.s = std::make_unique<ptyt::Session>(env, "", argv);
    sh.prompt = sh.s->dir() + "$ ";
    if (!sh.s->expect(sh.prompt))
        return sh;
    sh.pid = how.under_parent ? sleeping(sh.s->pid(), "tindle", sh.s->pid()) : sh.s->pid();
    return sh;
}

// Ends the shell with Ctrl-D at its prompt; its status.
int finish(Shell &sh, const Start &how)
{
    sh.s->send(kCtrlD);
    if (how.under_parent) {
        EXPECT_TRUE(sh.s->expect("parent alive"));
    }
    return sh.s->wait_exit();
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A program that makes a group of its own (timeout does) reads the terminal: the line typed is
// its input, never a command of the shell, and never in the history.
TEST(Foreground, AProgramThatMakesItsOwnGroupReadsTheTerminal)
{
    const char *const lines[] = {"timeout 5 head -1", "(head -1)"};
    for (const Start &how : kStarts) {
        for (const std::string line : lines) {
            SCOPED_TRACE(std::string(how.name) + ": " + line);
            Shell sh = start(how);
            ASSERT_GT(sh.pid, 0);
            sh.s->send(line + "\r");
            ASSERT_GT(sleeping(sh.s->pid(), "head"), 0);
            sh.s->send("typed-for-head\r");
            // The terminal echoes it, then head writes it.
            EXPECT_TRUE(sh.s->expect("typed-for-head\r\ntyped-for-head\r\n" + sh.prompt));
            ASSERT_TRUE(run_line(*sh.s, "echo status $?", sh.prompt));
            EXPECT_NE(sh.s->screen().find("status 0"), std::string::npos);
            EXPECT_EQ(sh.s->screen().find(msg::kNotFound), std::string::npos)
                << ptyt::visible(sh.s->screen());
            EXPECT_EQ(finish(sh, how), 0);
            EXPECT_EQ(read_file(sh.s->dir() + "/.tindle_history").find("typed-for-head"),
                      std::string::npos);
        }
    }
}

// A program that takes the terminal into its own group and dies there (SIGKILL cannot be caught)
// leaves the terminal with a group that is gone: the shell takes it back and goes on.
TEST(Foreground, TheShellTakesTheTerminalBackFromAProgramKilledInFront)
{
    for (const Start &how : kStarts) {
        SCOPED_TRACE(how.name);
        if (have("/bin/bash")) {
            Shell sh = start(how);
            ASSERT_GT(sh.pid, 0);
            ASSERT_TRUE(run_line(*sh.s, "bash --norc -ic 'kill -9 $$'", sh.prompt));
            ASSERT_TRUE(run_line(*sh.s, "echo still here", sh.prompt));
            EXPECT_NE(sh.s->screen().find("\r\nstill here\r\n"), std::string::npos);
            EXPECT_EQ(finish(sh, how), 0);
        }
        // A nested tindle takes the terminal for its own lines, and is killed at its prompt.
        Shell sh = start(how);
        ASSERT_GT(sh.pid, 0);
        ASSERT_TRUE(run_line(*sh.s, TINDLE_BIN, sh.prompt));
        const pid_t nested = sleeping(sh.s->pid(), "tindle", sh.pid);
        ASSERT_GT(nested, 0);
        ASSERT_EQ(kill(nested, SIGKILL), 0);
        ASSERT_TRUE(sh.s->expect(sh.prompt));
        ASSERT_TRUE(run_line(*sh.s, "echo outer $?", sh.prompt));
        EXPECT_NE(sh.s->screen().find("\r\nouter 137\r\n"), std::string::npos);
        EXPECT_EQ(finish(sh, how), 0);
    }
}

// A program killed with the terminal raw: the shell puts back the modes of before the line, so
// the prompt, the echo of what is typed and the line ends come back.
TEST(Foreground, ModesArePutBackAfterAProgramKilledWithTheTerminalRaw)
{
    for (const Start &how : kStarts) {
        SCOPED_TRACE(how.name);
        Shell sh = start(how);
        ASSERT_GT(sh.pid, 0);
        ASSERT_TRUE(run_line(*sh.s, std::string(TINDLE_PTY_GRAB) + " raw-die", sh.prompt));
        sh.s->send("echo A\"\"B\r");
        EXPECT_TRUE(sh.s->expect("echo A\"\"B\r\nAB\r\n" + sh.prompt));
        EXPECT_EQ(finish(sh, how), 0);
    }
}

// After a normal exit the modes a program set stay (stty works at the prompt); after a death by
// a signal, those of before the line come back.
TEST(Foreground, ModesSetByAProgramThatEndsNormallyStay)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "stty -ixon", prompt));
    s.send("stty -a\r");
    EXPECT_TRUE(s.expect("-ixon"));
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "sh -c 'stty ixon; kill -KILL $$'", prompt));
    s.send("stty -a\r");
    EXPECT_TRUE(s.expect("-ixon"));
    ASSERT_TRUE(s.expect(prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// A program that makes a group of its own and reads the terminal, as the first command and as a
// later one (where its group is not the line's): it is given the terminal, Ctrl-Z stops nothing
// for good, Ctrl-C ends it, and the shell goes on.
TEST(Foreground, AProgramInAGroupOfItsOwnNeverHangsTheShell)
{
    const std::string grab = std::string(TINDLE_PTY_GRAB) + " own-group";
    const struct {
        std::string line;
        bool later; // not the line's first program: stopped for reading, then given the terminal
    } lines[] = {{grab, false}, {"true | " + grab, true}};
    for (const Start &how : kStarts) {
        for (const auto &row : lines) {
            for (const std::string key : {kCtrlZ, kCtrlC}) {
                SCOPED_TRACE(std::string(how.name) + ": " + row.line + ", key " +
                             ptyt::visible(key));
                Shell sh = start(how);
                ASSERT_GT(sh.pid, 0);
                sh.s->send(row.line + "\r");
                ASSERT_TRUE(sh.s->expect("reading\r\n"));
                if (row.later) {
                    ASSERT_TRUE(sh.s->expect("continued\r\n"));
                }
                ASSERT_GT(sleeping(sh.s->pid(), "pty_grab"), 0);
                sh.s->send(key);
                if (key == kCtrlZ) {
                    ASSERT_TRUE(sh.s->expect("continued\r\n"));
                    sh.s->send("hello\r");
                    EXPECT_TRUE(sh.s->expect("got hello\r\n" + sh.prompt));
                } else {
                    EXPECT_TRUE(sh.s->expect("^C\r\n" + sh.prompt));
                }
                ASSERT_TRUE(run_line(*sh.s, "echo status $?", sh.prompt));
                EXPECT_NE(sh.s->screen().find(key == kCtrlZ ? "status 0" : "status 130"),
                          std::string::npos);
                EXPECT_EQ(finish(sh, how), 0);
            }
        }
    }
}

// Ctrl-C reaches the line's group even where a program made a group of its own: timeout ends
// at once with the status of SIGINT.
TEST(Foreground, CtrlCEndsAProgramUnderTimeout)
{
    for (const Start &how : kStarts) {
        SCOPED_TRACE(how.name);
        Shell sh = start(how);
        ASSERT_GT(sh.pid, 0);
        sh.s->send("timeout 20 sleep 20\r");
        ASSERT_GT(sleeping(sh.s->pid(), "sleep"), 0);
        sh.s->send(kCtrlC);
        ASSERT_TRUE(sh.s->expect("^C\r\n" + sh.prompt));
        ASSERT_TRUE(run_line(*sh.s, "echo status $?", sh.prompt));
        EXPECT_NE(sh.s->screen().find("\r\nstatus 130\r\n"), std::string::npos);
        EXPECT_EQ(finish(sh, how), 0);
    }
}

// The keys go to the program, not to the shell: the shell writes once the program has died, a
// line end after SIGINT and bozoman after SIGQUIT, and shows one prompt.
TEST(Foreground, KeysWhileAProgramRunsReachTheProgram)
{
    const struct {
        const char *key;
        std::string shown; // the terminal's echo of the key and what the shell writes
        int status;
    } rows[] = {
        {kCtrlC, "^C\r\n", 130},
        {kCtrlBackslash, "^\\bozoman\r\n", 131},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("key " + ptyt::visible(row.key));
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        s.send("sleep 5\r");
        ASSERT_GT(sleeping(s.pid(), "sleep", s.pid()), 0);
        s.send(row.key);
        ASSERT_TRUE(s.expect(row.shown + prompt));
        s.send("echo $?\r");
        EXPECT_TRUE(s.expect("\r\n" + std::to_string(row.status) + "\r\n" + prompt));
        EXPECT_EQ(s.screen().find(prompt + prompt), std::string::npos) << "a doubled prompt";
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// Killed by a signal it catches (at its prompt, with the terminal as Readline sets it for
// typing), the shell leaves the terminal to its parent as it found it.
TEST(Foreground, ADyingShellGivesTheTerminalBackWithItsModes)
{
    const Start how = kStarts[1];
    for (const int sig : {SIGHUP, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(sig));
        Shell sh = start(how);
        ASSERT_GT(sh.pid, 0);
        ASSERT_EQ(kill(sh.pid, sig), 0);
        EXPECT_TRUE(sh.s->expect("parent alive, child status " + std::to_string(128 + sig) +
                                 ", holding the terminal"));
        EXPECT_TRUE(sh.s->expect("parent's terminal: echo on, canonical on"));
        EXPECT_EQ(sh.s->wait_exit(), 0);
    }
}

// Ctrl-Z while a redirection's open waits on a FIFO is no Ctrl-C: the open goes on, and the
// reader that comes later gets the line's output.
TEST(Foreground, CtrlZDuringAnOpenThatWaitsLetsItGoOn)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    const std::string fifo = s.dir() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(s.expect(prompt));
    s.send("echo x > fifo\r");
    ASSERT_TRUE(wait_in_open(s.pid()));
    s.send(kCtrlZ);
    // The terminal echoes the key as it sends the signal.
    ASSERT_TRUE(s.expect("^Z"));
    EXPECT_TRUE(in_open(s.pid()));
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        char buf[64];
        if (poll(&p, 1, 50) > 0) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    EXPECT_EQ(got, "x\n");
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "echo status $?", prompt));
    EXPECT_NE(s.screen().find("\r\nstatus 0\r\n"), std::string::npos);
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// A resize while a program is in front reaches only the program's group, never the shell: the
// next prompt still has the new size, as Readline asks for it each time it starts a line (with
// TERM=dumb it scrolls a line longer than the width, and marks it with "<").
TEST(Foreground, TheWindowSizeIsReadAgainBeforeEachPrompt)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    s.send("cat\r");
    ASSERT_GT(sleeping(s.pid(), "cat", s.pid()), 0);
    s.resize(24, 40);
    s.send_to_program(kCtrlD);
    ASSERT_TRUE(s.expect(prompt));
    s.send("echo " + std::string(60, 'x'));
    EXPECT_TRUE(s.expect("\r<"));
    s.send("\r");
    ASSERT_TRUE(s.expect("\r\n" + std::string(60, 'x') + "\r\n"));
    ASSERT_TRUE(s.expect(prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// Ctrl-D at the prompt ends the line the prompt is on, so that the parent's next words start on
// a line of their own; standard error says nothing.
TEST(Foreground, CtrlDAtThePromptEndsItsLine)
{
    for (const Start &how : kStarts) {
        SCOPED_TRACE(how.name);
        Shell sh = start(how);
        ASSERT_GT(sh.pid, 0);
        sh.s->send(kCtrlD);
        if (how.under_parent) {
            EXPECT_TRUE(sh.s->expect("parent alive"));
            EXPECT_NE(sh.s->screen().find(sh.prompt + "\r\nparent alive"), std::string::npos)
                << ptyt::visible(sh.s->screen());
            EXPECT_EQ(sh.s->wait_exit(), 0);
        } else {
            EXPECT_EQ(sh.s->wait_exit(), 0);
            EXPECT_EQ(sh.s->since_mark(), "\r\n");
        }
    }
}

} // namespace
