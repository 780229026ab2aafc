// The shell as the world starts and feeds it, where a row needs code: data too big to write out,
// actions while the shell waits, sizes asked of the machine (cases/outside.test.sh has the rest).
#include "cases.h"
#include "child.h"
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using e2e::Case;
using e2e::Options;

// Every fork the shell makes fails, as with a full process table (a sanitizer build lets the
// library come first).
Options failing_fork()
{
    Options opt;
    opt.env = {"LD_PRELOAD=" TINDLE_E2E_FAIL_FORK, "ASAN_OPTIONS=verify_asan_link_order=0"};
    return opt;
}

// The child tells why before it ends with 126 (cases/outside.test.sh has the other programs
// that cannot be executed).
const e2e::Labelled kExec("Outside.AProgramThatCannotBeExecutedSaysWhy", {"no-valgrind"},
                          "valgrind ends a failed execve with 101");

TEST(Outside, AProgramThatCannotBeExecutedSaysWhy)
{
    const std::string big(200 * 1024, 'b');
    e2e::check_all({
        {"an argument too long", "/bin/true " + big + "\necho $?\n", "126\n",
         msg::cannot_run("/bin/true", "Argument list too long"), 0},
    });
}

// A shell started by /bin/sh, which runs `script` with the shell's path in TINDLE.
Case through_sh(const std::string &name, const std::string &script, const std::string &out,
                const std::string &err)
{
    Options opt;
    opt.binary = "/bin/sh";
    opt.env = {std::string("TINDLE=") + TINDLE_BIN};
    return {name, script, out, err, 0, {}, {}, {}, opt};
}

// A built-in whose output refuses the bytes says so, once, and fails (cases/outside.test.sh has
// the rows of a few bytes).
TEST(Outside, ABuiltinsWriteErrorIsReported)
{
    // Standard output on a full device; the status goes to a file.
    auto on_full = [&](const std::string &name, const std::string &lines, const std::string &err) {
        return through_sh(name,
                          "printf '" + lines +
                              "echo $? > status\\n' | \"$TINDLE\" > /dev/full\n"
                              "cat status\n",
                          "1\n", err);
    };
    e2e::check_all({
        on_full("more than one buffer: one message", "echo " + std::string(200000, 'x') + "\\n",
                msg::write_error("echo", "No space left on device")),
    });
}

// Waits until the shell's working directory is a directory named name and the shell sleeps:
// after a built-in `cd`, only the read of the next line can make it sleep. Its path, or "".
std::string sleeping_in(pid_t shell, const std::string &name, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const std::string proc = "/proc/" + std::to_string(shell);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        const std::string cwd = std::filesystem::read_symlink(proc + "/cwd", ec).string();
        std::ifstream f(proc + "/stat");
        std::string stat;
        char state = 0;
        if (!ec && cwd.size() > name.size() + 1 &&
            cwd.compare(cwd.size() - name.size() - 1, std::string::npos, "/" + name) == 0 && f &&
            std::getline(f, stat) && stat.rfind(')') != std::string::npos &&
            std::sscanf(stat.c_str() + stat.rfind(')') + 1, " %c", &state) == 1 && state == 'S')
            return cwd;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "";
}

// Another process may remove the working directory while the shell runs only built-ins, with
// no child or cd to make it look again: it still finds out, before it reads another line.
TEST(Outside, AWorkingDirectoryRemovedByAnotherProcessEndsTheShell)
{
    Options opt;
    opt.stdin_pipe = true;
    opt.pause_after = "echo in\n";
    opt.at_pause = [](pid_t shell) {
        const std::string dir = sleeping_in(shell, "w", 10000);
        ASSERT_FALSE(dir.empty()) << "the shell never waited in w";
        ASSERT_EQ(rmdir(dir.c_str()), 0) << dir;
        // Longer than the shell goes without looking.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    // The directory is looked at before each line is read: the line already waited for runs,
    // and the shell ends before it reads another.
    e2e::check_all({{.name = "removed while the shell waits for a line",
                     .script = "mkdir w\ncd w\necho in\necho waited for\n",
                     .out = "in\nwaited for\n",
                     .err = "Error getcwd\n",
                     .status = 1,
                     .opt = opt}});
}

// The lines of a document are never commands: when it cannot be read the shell drops them
// itself, says why and drops the line, whose command did not run: status 1.
// Valgrind cannot start under the limit, and its preloading would displace the case's own.
const e2e::Labelled kNoDocument("Outside.AHereDocumentThatCannotBeReadIsNeverRunAsCommands",
                                {"no-valgrind"}, "a descriptor limit and a preload");

TEST(Outside, AHereDocumentThatCannotBeReadIsNeverRunAsCommands)
{
    Options few_fds;
    few_fds.limits = {{RLIMIT_NOFILE, 4}};
    Options no_fork = failing_fork();
    const std::string script = "cat << E > out\necho INJECTED\nE\necho after $?\n";
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "piped" : "seekable");
        few_fds.stdin_pipe = no_fork.stdin_pipe = pipe;
        e2e::check_all({
            {.name = "no descriptor for it",
             .script = script,
             .out = "after 1\n",
             .err = msg::heredoc("Too many open files"),
             .status = 0,
             .after = {{"out", ""}},
             .opt = few_fds},
            // The shell reads the document itself: only the command cannot start.
            {.name = "no process for the command: the document is read all the same",
             .script = script,
             .out = "after 1\n",
             .err = msg::fork_failed("Resource temporarily unavailable"),
             .status = 0,
             .after = {{"out", ""}},
             .opt = no_fork},
            {.name = "to the end of input",
             .script = "cat << E\necho INJECTED\n",
             .out = "",
             .err = msg::heredoc("Too many open files"),
             .status = 1,
             .opt = few_fds},
            {.name = "every document of the line",
             .script = "cat << A << B\na\nA\nb\nB\necho after $?\n",
             .out = "after 1\n",
             .err = msg::fork_failed("Resource temporarily unavailable"),
             .status = 0,
             .opt = no_fork},
        });
    }
}

// Without a terminal no child reads a document: while the shell waits for its lines, it has
// none (a reader that dies halfway can only be met at a terminal, where one reads).
TEST(Outside, WithoutATerminalTheShellReadsADocumentItself)
{
    Options opt;
    opt.stdin_pipe = true;
    opt.pause_after = "line1\n";
    opt.at_pause = [](pid_t shell) {
        EXPECT_EQ(child::sleeping_child(shell, 300), -1) << "a child reads the document";
    };
    e2e::check_all({{.name = "no child while the lines come",
                     .script = "cat << E\nline1\necho INJECTED\nE\necho after $?\n",
                     .out = "line1\necho INJECTED\nafter 0\n",
                     .err = "",
                     .status = 0,
                     .opt = opt}});
}

// The shell never dies of its own buffering under a file-size limit: data that fits a pipe
// goes in one, and what does not arrives whole or fails the line with a message.
// The size, up to `want` bytes, of the largest document past a plain pipe that a pipe of this
// user can be grown to hold, asked as the shell asks (F_SETPIPE_SZ to the document's size); 0
// when no pipe grows past its plain size (a small fs.pipe-max-size, or the user's pipe pages
// used up: fs.pipe-user-pages-soft).
std::size_t growable_pipe(std::size_t want)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return 0;
    const auto plain = static_cast<std::size_t>(std::max(fcntl(p[1], F_GETPIPE_SZ), 0));
    std::size_t got = 0;
    for (std::size_t size = want; size > plain && got == 0; size /= 2)
        if (fcntl(p[1], F_SETPIPE_SZ, static_cast<int>(size)) >= static_cast<int>(size))
            got = size;
    close(p[0]);
    close(p[1]);
    return got;
}

// Valgrind cannot write its log under the limit.
const e2e::Labelled kFileSize("Outside.AFileSizeLimit", {"no-valgrind"}, "a file-size limit");

TEST(Outside, AFileSizeLimit)
{
    Options limited;
    limited.limits = {{RLIMIT_FSIZE, 512}};
    Options bare = limited;
    bare.clear_env = true;
    bare.env = {"PATH=/usr/bin:/bin"};
    const std::string kib(1023, 'k');
    const std::string big(2 * 1024 * 1024 - 1, 'b');
    const std::string var = "export V=" + std::string(600, 'v') + "\n";
    // A document that a grown pipe holds, of 200001 bytes where the machine lets a pipe grow so.
    const std::size_t past_plain = growable_pipe(200001);
    std::vector<Case> rows = {
        {.name = "a built-in's output",
         .script = var + "env | wc -c\n",
         .out = "622\n",
         .err = "",
         .status = 0,
         .opt = bare},
        {.name = "a small document",
         .script = "cat << E | wc -c\n" + kib + "\nE\n",
         .out = "1024\n",
         .err = "",
         .status = 0,
         .opt = limited},
        {.name = "a document past any pipe fails the line",
         .script = "cat << E | wc -c\n" + big + "\nE\necho after $?\n",
         .out = "after 1\n",
         .err = msg::heredoc("File too large"),
         .status = 0,
         .opt = limited},
        {.name = "a built-in's output past any pipe fails the line",
         .script = "echo " + big + " | wc -c\necho after $?\n",
         .out = "after 1\n",
         .err = msg::write_error("echo", "File too large"),
         .status = 0,
         .opt = limited},
        {.name = "the shell's own write to a file",
         .script = "echo " + kib + " > f\necho $?\n",
         .out = "1\n",
         .err = msg::write_error("echo", "File too large"),
         .status = 0,
         .after = {{"f", std::string(512, 'k')}},
         .opt = limited},
        {.name = "a program gets the limit's signal",
         .script = "head -c 1000 /dev/zero > f\necho $?\n",
         .out = "153\n",
         .err = "",
         .status = 0,
         .after = {{"f", std::string(512, '\0')}},
         .opt = limited},
    };
    if (past_plain > 0)
        rows.push_back({.name = "a document past a plain pipe",
                        .script = "cat << E | wc -c\n" + std::string(past_plain - 1, 'm') + "\nE\n",
                        .out = std::to_string(past_plain) + "\n",
                        .err = "",
                        .status = 0,
                        .opt = limited});
    e2e::check_all(rows);
    if (past_plain == 0)
        GTEST_SKIP() << "the row \"a document past a plain pipe\" needs a pipe that grows past "
                        "its plain size, and no pipe of this user does (fs.pipe-max-size, "
                        "fs.pipe-user-pages-soft): the other rows ran";
}

// A memory file holds only what no pipe can (cases/outside.test.sh has the small data, which
// reaches a program in a pipe).
TEST(Outside, ProgramsThatTellAPipeFromAFile)
{
    const std::string kind = "sh -c 'if [ -p /dev/stdin ]; then echo pipe; elif [ -f /dev/stdin ]; "
                             "then echo file; fi; cat > /dev/null'";
    const std::string big(2 * 1024 * 1024, 'b');
    e2e::check_all({
        {"a document past any pipe", kind + " << E\n" + big + "\nE\n", "file\n", "", 0},
        {"a built-in's output past any pipe", "echo " + big + " | " + kind + "\n", "file\n", "", 0},
    });
}

} // namespace
