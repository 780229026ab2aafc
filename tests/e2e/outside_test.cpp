// The shell as the world starts and feeds it: limits, closed descriptors, inherited signal
// dispositions, failing forks and programs that cannot be executed.
#include "cases.h"
#include "harness.h"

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

Options closed(std::vector<int> fds)
{
    Options opt;
    opt.closed = std::move(fds);
    return opt;
}

// Every fork the shell makes fails, as with a full process table (a sanitizer build lets the
// library come first).
Options failing_fork()
{
    Options opt;
    opt.env = {"LD_PRELOAD=" TINDLE_E2E_FAIL_FORK, "ASAN_OPTIONS=verify_asan_link_order=0"};
    return opt;
}

Options ignoring(std::vector<int> sigs)
{
    Options opt;
    opt.ignored = std::move(sigs);
    return opt;
}

// A closed descriptor at start would be taken by the first file the shell opens.
// Valgrind cannot start with a standard descriptor closed.
const e2e::Labelled kClosed("Outside.ClosedStandardDescriptorsAtStart", {"no-valgrind"},
                            "descriptors closed at the start");

TEST(Outside, ClosedStandardDescriptorsAtStart)
{
    e2e::check_all({
        {"output closed: a redirection does not take its place",
         "echo one > f\necho two\n",
         "",
         "",
         0,
         {},
         {{"f", "one\n"}},
         {},
         closed({1})},
        {"error closed: a pipe end is not held as standard error",
         "yes | head -1\necho $?\n",
         "y\n0\n",
         "",
         0,
         {},
         {},
         {},
         closed({2})},
        {"error closed: a program's message goes nowhere",
         "ls /nowhere\necho $?\n",
         "2\n",
         "",
         0,
         {},
         {},
         {},
         closed({2})},
        {"input closed: it reads as empty", "echo never\n", "", "", 0, {}, {}, {}, closed({0})},
        {"output and error closed",
         "echo one > f\nls /nowhere\necho two\n",
         "",
         "",
         0,
         {},
         {{"f", "one\n"}},
         {},
         closed({1, 2})},
    });
}

// Programs get what the shell was started with, but the keys at their default.
TEST(Outside, InheritedIgnoredSignalsReachPrograms)
{
    e2e::check_all({
        {"nohup: a hang-up stays ignored",
         "sh -c 'kill -HUP $$; echo survived'\n",
         "survived\n",
         "",
         0,
         {},
         {},
         {},
         ignoring({SIGHUP})},
        {"a broken pipe stays ignored",
         "sh -c 'trap - PIPE; kill -PIPE $$; echo survived'\n",
         "survived\n",
         "",
         0,
         {},
         {},
         {},
         ignoring({SIGPIPE})},
        {"the keys come back to their default",
         "sh -c 'kill -INT $$'\necho $?\n"
         "sh -c 'kill -QUIT $$'\necho $?\n",
         "130\n131\n",
         "",
         0,
         {},
         {},
         {},
         ignoring({SIGINT, SIGQUIT})},
        {"a hang-up at its default ends the program",
         "sh -c 'kill -HUP $$; echo survived'\n"
         "echo $?\n",
         "129\n", "", 0},
    });
}

TEST(Outside, ADirectoryInPathDoesNotHideTheProgram)
{
    e2e::check_all({
        {"a directory named ls before the real one",
         "ls -d /\necho $?\n",
         "/\n0\n",
         "",
         0,
         {{"p/ls/keep", ""}},
         {},
         {"PATH=p:/usr/bin:/bin"}},
        {"only a directory",
         "ls -d /\necho $?\n",
         "127\n",
         "ls: command not found\n",
         0,
         {{"p/ls/keep", ""}},
         {},
         {"PATH=p"}},
    });
}

// Valgrind's preloading would displace the library that makes fork fail.
const e2e::Labelled kNoFork("Outside.AFailedForkIsReported", {"no-valgrind"}, "a preload");

TEST(Outside, AFailedForkIsReported)
{
    const Options opt = failing_fork();
    e2e::check_all({
        {"alone",
         "echo a > f\n/bin/true\necho $?\n",
         "1\n",
         "tindle: fork failed: Resource temporarily unavailable\n",
         0,
         {},
         {},
         {},
         opt},
        {"in a pipeline",
         "/bin/true | /bin/true\necho $?\n",
         "1\n",
         "tindle: fork failed: Resource temporarily unavailable\n"
         "tindle: fork failed: Resource temporarily unavailable\n",
         0,
         {},
         {},
         {},
         opt},
        {"the shell's own status",
         "/bin/true\n",
         "",
         "tindle: fork failed: Resource temporarily unavailable\n",
         1,
         {},
         {},
         {},
         opt},
    });
}

// The child tells why before it ends with 126, or 127 when the file is not there.
const e2e::Labelled kExec("Outside.AProgramThatCannotBeExecutedSaysWhy", {"no-valgrind"},
                          "valgrind ends a failed execve with 101");

TEST(Outside, AProgramThatCannotBeExecutedSaysWhy)
{
    const std::string big(200 * 1024, 'b');
    e2e::check_all({
        {"a missing interpreter",
         "/bin/chmod +x x\n./x\necho $?\n",
         "127\n",
         "tindle: ./x: No such file or directory\n",
         0,
         {{"x", "#!/nowhere/sh\n"}}},
        {"not a program",
         "/bin/chmod +x y\n./y\necho $?\n",
         "126\n",
         "tindle: ./y: Exec format error\n",
         0,
         {{"y", std::string("\x7f"
                            "ELF\x01",
                            5)}}},
        {"an argument too long", "/bin/true " + big + "\necho $?\n", "126\n",
         "tindle: /bin/true: Argument list too long\n", 0},
    });
}

// A shell that stops halfway for a failure of its own never ends with 0.
// Valgrind cannot start under the descriptor limit.
const e2e::Labelled kStops("Outside.AShellThatStopsForItsOwnFailureDoesNotReportSuccess",
                           {"no-valgrind"}, "a descriptor limit");

TEST(Outside, AShellThatStopsForItsOwnFailureDoesNotReportSuccess)
{
    Options few_fds;
    few_fds.limits = {{RLIMIT_NOFILE, 4}};
    e2e::check_all({
        {"the working directory is gone", "mkdir w\ncd w\nrmdir ../w\necho never\n", "",
         "Error getcwd\n", 1},
        {"no pipe can be made",
         "true\ncat /dev/null | cat\necho never\n",
         "",
         "tindle: pipe failed\n",
         1,
         {},
         {},
         {},
         few_fds},
        {"a failing status is kept",
         "sh -c 'exit 3'\ncat /dev/null | cat\necho never\n",
         "",
         "tindle: pipe failed\n",
         3,
         {},
         {},
         {},
         few_fds},
        {"end of input is no failure", "true\n", "", "", 0},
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

// A built-in whose output refuses the bytes says so and fails; one whose output could not be
// opened (already reported) writes nothing more.
TEST(Outside, ABuiltinsWriteErrorIsReported)
{
    const std::string full = ": write error: No space left on device\n";
    // Standard output on a full device; the status goes to a file.
    auto on_full = [&](const std::string &name, const std::string &lines, const std::string &err) {
        return through_sh(name,
                          "printf '" + lines +
                              "echo $? > status\\n' | \"$TINDLE\" > /dev/full\n"
                              "cat status\n",
                          "1\n", err);
    };
    e2e::check_all({
        on_full("echo", "echo hi\\n", "tindle: echo" + full),
        on_full("env", "env\\n", "tindle: env" + full),
        on_full("pwd", "pwd\\n", "tindle: pwd" + full),
        on_full("export's listing", "export\\n", "tindle: export" + full),
        on_full("export's message", "export 1A\\n", "tindle: export" + full),
        on_full("unset's message", "unset 1A\\n", "tindle: unset" + full),
        on_full("more than one buffer: one message", "echo " + std::string(200000, 'x') + "\\n",
                "tindle: echo" + full),
        through_sh("the shell's own status", "echo 'echo hi' | \"$TINDLE\" > /dev/full\necho $?\n",
                   "1\n", "tindle: echo" + full),
        // SIGPIPE ignored as the shell was started, and its reader gone.
        through_sh("a closed pipe",
                   "trap '' PIPE\nprintf 'sleep 0.3\\necho hi\\n' | \"$TINDLE\" | true\n", "",
                   "tindle: echo: write error: Broken pipe\n"),
        {"an output already reported: the failed redirection's 1", "echo hi > /nodir/f\necho $?\n",
         "1\n", "tindle: /nodir/f: Permission denied\n", 0},
    });
}

// Each input file is opened once: a FIFO's writer sees one reader, and nothing waits for a
// second writer.
TEST(Outside, AFifoIsOpenedOnce)
{
    Options opt;
    opt.fifos = {{"fifo", "through the fifo\n"}};
    e2e::check_all({
        {"the line's input",
         "cat < fifo\necho after\n",
         "through the fifo\nafter\n",
         "",
         0,
         {},
         {},
         {},
         opt},
        {"after a document",
         "cat << E < fifo\ndoc\nE\necho after\n",
         "through the fifo\nafter\n",
         "",
         0,
         {},
         {},
         {},
         opt},
        {"replaced by a later input",
         "cat < fifo < f\necho after\n",
         "from f\nafter\n",
         "",
         0,
         {{"f", "from f\n"}},
         {},
         {},
         opt},
    });
}

// A child of `parent` that sleeps (blocked in a read), or -1 after timeout_ms.
pid_t sleeping_child(pid_t parent, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator("/proc", ec)) {
            std::ifstream f(e.path() / "stat");
            std::string stat;
            if (!f || !std::getline(f, stat))
                continue;
            const auto close = stat.rfind(')');
            int ppid = 0;
            char state = 0;
            if (close != std::string::npos &&
                std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == parent && state == 'S')
                return std::stoi(e.path().filename().string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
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
    e2e::check_all({{"removed while the shell waits for a line",
                     "mkdir w\ncd w\necho in\necho waited for\n",
                     "in\nwaited for\n",
                     "Error getcwd\n",
                     1,
                     {},
                     {},
                     {},
                     opt}});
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
            {"no descriptor for it",
             script,
             "after 1\n",
             "tindle: here-document: Too many open files\n",
             0,
             {},
             {{"out", ""}},
             {},
             few_fds},
            // The shell reads the document itself: only the command cannot start.
            {"no process for the command: the document is read all the same",
             script,
             "after 1\n",
             "tindle: fork failed: Resource temporarily unavailable\n",
             0,
             {},
             {{"out", ""}},
             {},
             no_fork},
            {"to the end of input",
             "cat << E\necho INJECTED\n",
             "",
             "tindle: here-document: Too many open files\n",
             1,
             {},
             {},
             {},
             few_fds},
            {"every document of the line",
             "cat << A << B\na\nA\nb\nB\necho after $?\n",
             "after 1\n",
             "tindle: fork failed: Resource temporarily unavailable\n",
             0,
             {},
             {},
             {},
             no_fork},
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
        EXPECT_EQ(sleeping_child(shell, 300), -1) << "a child reads the document";
    };
    e2e::check_all({{"no child while the lines come",
                     "cat << E\nline1\necho INJECTED\nE\necho after $?\n",
                     "line1\necho INJECTED\nafter 0\n",
                     "",
                     0,
                     {},
                     {},
                     {},
                     opt}});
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
        {"a built-in's output", var + "env | wc -c\n", "622\n", "", 0, {}, {}, {}, bare},
        {"a small document",
         "cat << E | wc -c\n" + kib + "\nE\n",
         "1024\n",
         "",
         0,
         {},
         {},
         {},
         limited},
        {"a document past any pipe fails the line",
         "cat << E | wc -c\n" + big + "\nE\necho after $?\n",
         "after 1\n",
         "tindle: here-document: File too large\n",
         0,
         {},
         {},
         {},
         limited},
        {"a built-in's output past any pipe fails the line",
         "echo " + big + " | wc -c\necho after $?\n",
         "after 1\n",
         "tindle: echo: write error: File too large\n",
         0,
         {},
         {},
         {},
         limited},
        {"the shell's own write to a file",
         "echo " + kib + " > f\necho $?\n",
         "1\n",
         "tindle: echo: write error: File too large\n",
         0,
         {},
         {{"f", std::string(512, 'k')}},
         {},
         limited},
        {"a program gets the limit's signal",
         "head -c 1000 /dev/zero > f\necho $?\n",
         "153\n",
         "",
         0,
         {},
         {{"f", std::string(512, '\0')}},
         {},
         limited},
    };
    if (past_plain > 0)
        rows.push_back({"a document past a plain pipe",
                        "cat << E | wc -c\n" + std::string(past_plain - 1, 'm') + "\nE\n",
                        std::to_string(past_plain) + "\n",
                        "",
                        0,
                        {},
                        {},
                        {},
                        limited});
    e2e::check_all(rows);
    if (past_plain == 0)
        GTEST_SKIP() << "the row \"a document past a plain pipe\" needs a pipe that grows past "
                        "its plain size, and no pipe of this user does (fs.pipe-max-size, "
                        "fs.pipe-user-pages-soft): the other rows ran";
}

// Small data reaches a program in a pipe, written before it starts; a memory file holds only
// what no pipe can.
TEST(Outside, ProgramsThatTellAPipeFromAFile)
{
    const std::string kind = "sh -c 'if [ -p /dev/stdin ]; then echo pipe; elif [ -f /dev/stdin ]; "
                             "then echo file; fi; cat > /dev/null'";
    const std::string big(2 * 1024 * 1024, 'b');
    e2e::check_all({
        {"tail -f after a built-in ends", "echo hi | tail -f\n", "hi\n", "", 0},
        {"tail -f on a document ends", "tail -f << E\nx\nE\n", "x\n", "", 0},
        {"a built-in's output", "echo hi | " + kind + "\n", "pipe\n", "", 0},
        {"a document", kind + " << E\ndoc\nE\n", "pipe\n", "", 0},
        {"a document past any pipe", kind + " << E\n" + big + "\nE\n", "file\n", "", 0},
        {"a built-in's output past any pipe", "echo " + big + " | " + kind + "\n", "file\n", "", 0},
    });
}

// As bash and dash do, NUL bytes are dropped as lines are read: kept, they cut a line short.
TEST(Outside, NulBytesAreDropped)
{
    const std::string nul(1, '\0');
    const std::vector<Case> rows = {
        {"inside a word of a path",
         "rm -r d" + nul + "/sub\nls d\necho $?\n",
         "keep\n0\n",
         "",
         0,
         {{"d/sub/f", ""}, {"d/keep", ""}},
         {{"d/keep", ""}}},
        {"inside quotes", "echo \"x" + nul + "y\"\n", "xy\n", "", 0},
        {"in a document and its delimiter line",
         "cat << E\na" + nul + "b\n" + nul + "\nE" + nul + "\necho after\n", "ab\n\nafter\n", "",
         0},
    };
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "piped" : "seekable");
        std::vector<Case> cases = rows;
        for (auto &c : cases)
            c.opt.stdin_pipe = pipe;
        e2e::check_all(cases);
    }
}

} // namespace
