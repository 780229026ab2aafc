// The shell at a terminal as other programs start it: under a parent that waits for it (Python,
// a shell script, make run), from script(1), and as a login shell. The keys typed at the shell
// reach it and its programs, never the parent, and the parent gets the terminal back.
#include "terminal.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using ptyt::run_line;

const char *const kCtrlC = "\x03";
const char *const kCtrlZ = "\x1a";
const char *const kCtrlD = "\x04";

// The full path of a program on PATH, or "" when there is none.
std::string on_path(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= dirs.size()) {
        const std::size_t end = dirs.find(':', at);
        const std::string dir = dirs.substr(at, end == std::string::npos ? end : end - at);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0)
            return full;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

// A makefile that outlives the session: `make run` starts the shell from it.
struct Makefile {
    std::string dir = scratch::make("tindle-mk");
    Makefile()
    {
        std::ofstream(dir + "/mk")
            << "run:\n\t@\"$$TINDLE\"\n\t@read x; echo \"parent read $$x\"\n";
    }
    ~Makefile()
    {
        scratch::remove_tree(dir);
    }
};

// Ctrl-C at the prompt and while a program runs, Ctrl-Z at the prompt and while a program runs:
// the shell goes on each time, and nothing stops. Each program says when it runs, so that the
// key reaches it rather than the line being read.
void use_the_keys(ptyt::Session &s, const std::string &prompt)
{
    s.send(kCtrlC);
    ASSERT_TRUE(s.expect("\n" + prompt));
    s.send("sh -c 'echo running; exec sleep 5'\r");
    ASSERT_TRUE(s.expect("\nrunning"));
    s.send(kCtrlC);
    ASSERT_TRUE(s.expect(prompt));
    // The prompt is drawn at once and again when sleep has ended: wait for the output itself.
    s.send("echo status $?\r");
    ASSERT_TRUE(s.expect("\nstatus 130"));
    ASSERT_TRUE(s.expect(prompt));
    s.send(kCtrlZ);
    ASSERT_TRUE(run_line(s, "echo after ctrl-z", prompt));
    // A program stopped and left so would never read the line.
    s.send("sh -c 'echo reading; read x; echo read $x'\r");
    ASSERT_TRUE(s.expect("\nreading"));
    s.send(kCtrlZ);
    s.send("on\r");
    ASSERT_TRUE(s.expect("\nread on"));
    ASSERT_TRUE(s.expect(prompt));
}

TEST(Clients, TheParentLivesOnAndGetsTheTerminalBack)
{
    Makefile mk;
    const std::string python = on_path("python3");
    struct Row {
        std::string name;
        std::vector<std::string> argv;
        std::string after; // what the parent shows once the shell has ended and "hello" is typed
    };
    std::vector<Row> rows = {
        {"a program, as Python's subprocess.run",
         {TINDLE_PTY_PARENT, TINDLE_BIN},
         "parent alive, child status 0, holding the terminal"},
        {"a shell script",
         {"/bin/sh", "-c", "\"$TINDLE\"; read x; echo \"parent read $x\""},
         "parent read hello"},
        {"make run", {"/usr/bin/make", "-s", "-f", mk.dir + "/mk", "run"}, "parent read hello"},
    };
    if (!python.empty())
        rows.push_back({"Python",
                        {python, "-c",
                         "import os, subprocess; subprocess.run([os.environ['TINDLE']]); "
                         "print('parent read', input())"},
                        "parent read hello"});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ptyt::Session s({}, "", row.argv);
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        use_the_keys(s, prompt);
        s.send(kCtrlD);
        // Enter ends the parent's line only once the shell has left the terminal in its line
        // mode. A parent in the background would be stopped reading the terminal.
        ASSERT_TRUE(s.expect_line_mode());
        s.send("hello\r");
        EXPECT_TRUE(s.expect(row.after));
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// However the shell ends, the parent gets the terminal back: here a signal that ends it.
TEST(Clients, AShellEndedByASignalGivesTheTerminalBack)
{
    ptyt::Session s(
        {}, "",
        {"/bin/sh", "-c", "\"$TINDLE\"; echo \"shell $?\"; read x; echo \"parent read $x\""});
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    s.send("sh -c 'kill -USR1 $PPID'\r");
    EXPECT_TRUE(s.expect("shell 138"));
    s.send("hello\r");
    EXPECT_TRUE(s.expect("parent read hello"));
    EXPECT_EQ(s.wait_exit(), 0);
}

// script(1) starts $SHELL -i on a terminal of its own; tmux, login and su -l start "-tindle".
TEST(Clients, ScriptAndLoginShellsGetAWorkingSession)
{
    const std::string script = on_path("script");
    struct Row {
        std::string name;
        std::vector<std::string> argv;
    };
    std::vector<Row> rows = {
        {"a login shell, named -tindle", {"/bin/bash", "-c", "exec -a -tindle \"$TINDLE\""}},
        {"tindle -i", {TINDLE_BIN, "-i"}},
        {"tindle -l", {TINDLE_BIN, "-l"}},
    };
    if (!script.empty())
        rows.push_back({"script -qe /dev/null", {script, "-qe", "/dev/null"}});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ptyt::Session s({std::string("SHELL=") + TINDLE_BIN}, "", row.argv);
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        s.send("echo hi | cat\r");
        ASSERT_TRUE(s.expect("\nhi"));
        ASSERT_TRUE(s.expect(prompt));
        s.send(kCtrlC);
        ASSERT_TRUE(s.expect("\n" + prompt));
        ASSERT_TRUE(run_line(s, "false", prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 1);
    }
}

// A shell started in the background by a shell with job control leaves the terminal alone and
// is stopped as any program that reads it; brought to the foreground, it works, and the job
// control shell has the terminal again when it ends.
TEST(Clients, AShellStartedInTheBackgroundWaitsForTheForeground)
{
    // -b: bash says at once that a job stopped.
    ptyt::Session s({"PS1=job-shell> "}, "", {"/bin/bash", "--norc", "--noprofile", "-i", "-b"});
    ASSERT_TRUE(s.expect("job-shell> "));
    const std::size_t from = s.screen().size();
    s.send("\"$TINDLE\" &\r");
    ASSERT_TRUE(s.expect("Stopped"));
    // bash's next prompt comes before or after what it says of the job.
    if (s.screen().find("job-shell> ", from) > s.screen().find("Stopped", from)) {
        ASSERT_TRUE(s.expect("job-shell> "));
    }
    s.send("fg\r");
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "echo in front", prompt));
    s.send(kCtrlD);
    ASSERT_TRUE(s.expect("job-shell> "));
    s.send("echo back in bash\r");
    EXPECT_TRUE(s.expect("\nback in bash"));
    s.send("exit\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

} // namespace
