// The shell's standard input as others share it: a shell that dies leaves no line it ran
// behind, and a program that keeps the input gets only bytes the shell did not run.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using e2e::Case;
using e2e::Options;

// The script runs under sh, with the shell in $TINDLE; the first lines reach the shell at
// once, `later` after a pause, and whoever reads the input after the shell gets the rest.
Case fed_to(const std::string &name, const std::string &first, const std::string &later,
            const std::string &pipeline, const std::string &log)
{
    Options opt;
    opt.binary = "/bin/sh";
    opt.env = {std::string("TINDLE=") + TINDLE_BIN};
    const std::string script = "cat > first <<'EOF'\n" + first + "EOF\n" +
                               "{ cat first; sleep 0.6; echo '" + later + "'; } | " + pipeline +
                               "\nsleep 0.2\ncat log\n";
    return {.name = name, .script = script, .out = log, .err = "", .status = 0, .opt = opt};
}

TEST(SharedInput, AShellThatDiesLeavesNoLineItRanBehind)
{
    const std::string ran = "echo first >> log\n";
    e2e::check_all({
        fed_to("SIGPIPE: its output is a pipe nobody reads",
               "sleep 0.2\n" + ran + "echo to-a-closed-pipe\n", "echo third >> log",
               "{ \"$TINDLE\" | true; sh; }", "first\nthird\n"),
        fed_to("SIGTERM while it waits for a line",
               "sh -c '(sleep 0.2; kill -TERM $PPID) &'\n" + ran, "echo third >> log",
               "{ \"$TINDLE\"; sh; } 2>/dev/null", "first\nthird\n"),
        fed_to("SIGINT", "sh -c '(sleep 0.2; kill -INT $PPID) &'\n" + ran, "echo third >> log",
               "{ \"$TINDLE\"; sh; } 2>/dev/null", "first\nthird\n"),
        fed_to("SIGHUP", "sh -c '(sleep 0.2; kill -HUP $PPID) &'\n" + ran, "echo third >> log",
               "{ \"$TINDLE\"; sh; } 2>/dev/null", "first\nthird\n"),
    });
}

// A program left running with the input (a daemon) reads what waits there while the shell is
// held in an open (of a FIFO the daemon opens later): it gets the lines the shell has not run,
// none that it ran, and the shell runs what comes after them. Each byte goes to one reader.
TEST(SharedInput, AReaderThatKeptTheInputGetsNoLineTheShellRan)
{
    Case c = fed_to("a reader that looks while the shell is held",
                    "sh -c 'exec 3<&0; (sleep 0.3; dd iflag=nonblock bs=100 count=1 <&3 "
                    "2>/dev/null | sed \"s/^/daemon: /\" >> log; cat fifo > /dev/null) &'\n"
                    "echo L2 >> log\necho x > fifo\necho L4 >> log\n",
                    "echo L5 >> log", "\"$TINDLE\"", "L2\ndaemon: echo L4 >> log\nL5\n");
    c.script = "mkfifo fifo\n" + c.script;
    e2e::check(c);
}

// A pipe made with O_DIRECT carries packets, and a read that takes less than a packet loses the
// rest of it: with a program run after each line, every line still runs.
TEST(SharedInput, APacketPipeLosesNoLine)
{
    Options opt;
    opt.stdin_pipe = true;
    opt.packets = true;
    opt.chunks = {28, 32};
    opt.chunk_pause_ms = 50;
    e2e::check({.name = "a program in the middle of each packet",
                .script = "echo one\n/bin/true\necho two\necho three\n/bin/true\necho four\n",
                .out = "one\ntwo\nthree\nfour\n",
                .err = "",
                .status = 0,
                .opt = opt});
}

} // namespace
