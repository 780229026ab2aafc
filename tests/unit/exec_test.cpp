// The pipeline walk, the built-in dispatch, program lookup and launch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmds.h"
#include "env.h"
#include "execution.h"
#include "fixtures.h"
#include "messages.h"
#include "ox_capture.h"
#include "process.h"

namespace
{

using fixtures::Args;
using fixtures::Scratch;

using Words = std::vector<std::string>;
using Pipeline = std::vector<Words>;

// Renders a pipeline for failure traces. A bar goes in only once some text exists, so {echo hi},
// {cat} gives " 'echo' 'hi' | 'cat'", while an empty first command leaves no mark at all.
std::string show(const Pipeline &pipeline)
{
    std::string out;
    for (const Words &words : pipeline) {
        if (!out.empty())
            out += " |";
        for (const std::string &word : words)
            out += " '" + word + "'";
    }
    return out;
}

// The shell's state over a made-up process environment.
struct Data {
    t_data data{};

    // The argument table dies when this constructor returns, so nothing in the environment list
    // may point into it afterwards. The status text starts null, which lets a test see whether a
    // walk set it.
    explicit Data(const std::vector<std::string> &env, int status = 0)
    {
        Args args(env);
        data.env = init_env(args.get());
        data.exit_code = status;
    }
    ~Data()
    {
        // The nodes go first, then the cell that holds the list's head, which is an allocation of
        // its own. The status text may still be null here, and free accepts that.
        ox_lstclear(data.env, env_del);
        free(data.env);
        free(data.exit_code_str);
    }
    // A copy would hold the same list and text, and the second destructor would free them again.
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;
    t_data *get()
    {
        return &data;
    }
};

// Kills the test process, and so fails it, when a walk hangs.
struct Deadline {
    explicit Deadline(unsigned seconds)
    {
        alarm(seconds);
    }
    ~Deadline()
    {
        // Cancels the pending alarm; otherwise it would go off later and kill an unrelated test. A
        // process has one alarm, so two deadlines cannot be nested.
        alarm(0);
    }
};

// A command list as the command building leaves it.
struct Line {
    t_list **cmds = static_cast<t_list **>(calloc(1, sizeof(t_list *)));

    Line(const Pipeline &pipeline, int infile, int outfile)
    {
        // Points at the link to fill next: the head cell at first, then the next field of the node
        // just added. The first node therefore needs no case of its own.
        t_list **tail = cmds;
        for (const Words &words : pipeline) {
            t_cmd *cmd = static_cast<t_cmd *>(calloc(1, sizeof(t_cmd)));
            // calloc leaves 0 here, which is a real descriptor, standard input. Both ends must be
            // marked as absent before the line's own input and output are set below.
            cmd->fd_in = kNoFd;
            cmd->fd_out = kNoFd;
            // The extra zeroed entry closes the table. A command without words gets a table of
            // just that null.
            cmd->args = static_cast<char **>(calloc(words.size() + 1, sizeof(char *)));
            for (size_t i = 0; i < words.size(); ++i)
                cmd->args[i] = ox_strdup(words[i].c_str());
            // Shares the string of the first argument and is null for a command without words. The
            // dispatch test relies on this exact pointer, not just on its text.
            cmd->executable = cmd->args[0];
            t_list *node = static_cast<t_list *>(calloc(1, sizeof(t_list)));
            node->content = cmd;
            *tail = node;
            tail = &node->next;
        }
        // The line's input belongs to the first command and its output to the last; a single
        // command gets both. An empty pipeline has neither, and front() on an empty vector would
        // be undefined.
        std::vector<t_cmd *> all = list();
        if (all.empty())
            return;
        all.front()->fd_in = infile;
        all.back()->fd_out = outfile;
    }
    ~Line()
    {
        ox_lstclear(cmds, ox_cmddel);
        free(cmds);
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    // The pointers are borrowed from the nodes and are good only while this Line lives.
    std::vector<t_cmd *> list() const
    {
        std::vector<t_cmd *> out;
        for (t_list *node = *cmds; node != nullptr; node = node->next)
            out.push_back(static_cast<t_cmd *>(node->content));
        return out;
    }
};

// Listing the directory opens a descriptor that is counted too. Each call adds the same one, so
// two counts can still be compared.
size_t open_fd_count()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

struct Outcome {
    int result = -1;
    int status = -1;
    std::string out;
    std::string err;
};

// A fixed PATH keeps lookups independent of the environment the tests are started from. As the
// only variable, it also makes the expected output of env a single line.
const std::vector<std::string> kPathOnly = {"PATH=/usr/bin:/bin"};

// Runs pipeline with /dev/null as the line's input and a file as its output
// (or kNoFd in their place).
// Checks what every walk must leave: no child unreaped, every pid record
// cleared, the status text current, no descriptor left open.
Outcome run(Data &data, const Pipeline &pipeline, bool input_usable = true,
            bool output_usable = true)
{
    Outcome outcome;
    // Counted before the line's input and output are opened, so the comparison at the end also
    // demands that those two were closed, not only the pipes.
    const size_t fds_before = open_fd_count();
    {
        const int infile = input_usable ? open("/dev/null", O_RDONLY | O_CLOEXEC) : kNoFd;
        OxWritten out;
        // The outer capture takes the messages on descriptor 2 and the inner one the pipeline's
        // output. The inner result is stored in a variable declared outside, since the lambda's
        // own locals are gone when the check is made.
        const OxWritten err = ox_capture_fd(2, [&] {
            out = ox_capture([&](int fd) {
                // The line gets a duplicate, so closing it leaves the capture's own descriptor
                // alone. It is numbered 3 or higher to keep clear of the standard ones, and
                // close-on-exec so that programs do not inherit it under that number.
                Line line(pipeline, infile, output_usable ? fcntl(fd, F_DUPFD_CLOEXEC, 3) : kNoFd);
                {
                    Deadline deadline(60);
                    outcome.result = ox_cmds_executor(data.get(), line.cmds);
                }
                // Must be read while the line still exists. Commands that had no child pass as
                // well, because their record started at zero.
                for (const t_cmd *cmd : line.list())
                    EXPECT_EQ(cmd->pid, 0);
                return 0;
            });
        });
        outcome.err = err.bytes;
        outcome.out = out.bytes;
    }
    outcome.status = data.data.exit_code;
    // With WNOHANG a child still running gives 0 and one that ended but was not reaped gives its
    // pid. Only -1 with ECHILD means that no child is left.
    const pid_t left = waitpid(-1, nullptr, WNOHANG);
    // Saved at once, because the checks that follow may change errno.
    const int wait_error = errno;
    EXPECT_EQ(left, -1) << "a child is left";
    EXPECT_EQ(wait_error, ECHILD);
    EXPECT_NE(data.data.exit_code_str, nullptr);
    // The check above does not stop the test, and building a string from a null pointer is
    // undefined.
    if (data.data.exit_code_str != nullptr) {
        EXPECT_EQ(std::string(data.data.exit_code_str), std::to_string(outcome.status));
    }
    EXPECT_EQ(open_fd_count(), fds_before) << "a descriptor is left open";
    return outcome;
}

} // namespace

// The near misses pin an exact, case-sensitive match of the whole name: a letter missing, a letter
// or blank too many, capitals, and a path to a program of the same name.
TEST(ExecDispatch, BuiltinNames)
{
    const struct {
        const char *name;
        int expected;
    } rows[] = {
        {"echo", 1},  {"pwd", 1},  {"env", 1},   {"export", 1},    {"unset", 1},
        {"cd", 1},    {"exit", 1}, {"ECHO", 0},  {"ls", 0},        {"", 0},
        {"echo ", 0}, {"exi", 0},  {"exitt", 0}, {"/bin/echo", 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ox_is_builtin(row.name), row.expected) << "name \"" << row.name << "\"";
    // A command without words has a null name, so this is a case the dispatch meets.
    EXPECT_EQ(ox_is_builtin(nullptr), 0);
}

// No built-in row expects status 5, so a 5 afterwards shows that the dispatch left the status
// alone, as it must for a name it does not handle. The complaint of unset is expected on the
// command's output, those of exit and cd on standard error.
TEST(ExecDispatch, ResultsStatusAndExecutable)
{
    const struct {
        Words words;
        int result;
        int status; // the status starts at 5
        std::string out;
        std::string err;
    } rows[] = {
        {{"echo", "hi"}, 0, 0, "hi\n", ""},
        {{"exit", "3"}, kExitAccepted, 3, "", ""},
        {{"exit"}, kExitAccepted, 0, "", ""},
        {{"exit", "abc"}, kExitAccepted, 1, "", msg::exit_numeric("abc")},
        {{"exit", "1", "2"}, kExitRefused, 1, "", msg::kExitTooMany},
        {{"unset", "1A"}, 1, 1, msg::unset_invalid("1A"), ""},
        {{"export", "A=1"}, 0, 0, "", ""},
        {{"cd", "a", "b"}, 1, 1, "", msg::kCdTooMany},
        {{"env", "ignored"}, 0, 0, "PATH=/usr/bin:/bin\n", ""},
        {{"ls"}, kNotBuiltin, 5, "", ""},
        {{"ECHO", "hi"}, kNotBuiltin, 5, "", ""},
        {{}, kNotBuiltin, 5, "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(show({row.words}));
        Data data(kPathOnly, 5);
        OxWritten err;
        const OxWritten out = ox_capture([&](int fd) {
            Line line({row.words}, 0, fcntl(fd, F_DUPFD_CLOEXEC, 3));
            t_cmd *cmd = line.list().front();
            // Kept before the call, because a built-in's executable is cleared by it. For other
            // names the comparison is between pointers, so even an equal copy of the text would
            // fail.
            char *name = cmd->executable;
            err = ox_capture_fd(2, [&] { return ox_own_cmd(data.get(), cmd); });
            EXPECT_EQ(cmd->executable, row.result == kNotBuiltin ? name : nullptr);
            // Hands the dispatch's own result through the outer capture, where it is read back as
            // out.result.
            return err.result;
        });
        EXPECT_EQ(out.result, row.result);
        EXPECT_EQ(err.bytes, row.err);
        EXPECT_EQ(data.data.exit_code, row.status);
        EXPECT_EQ(out.bytes, row.out);
    }
}

// A name with a slash inside, such as sub/tool, is still searched along PATH. Entry and name are
// joined by a slash without tidying, so an entry ending in a slash gives dir//prog.
TEST(ExecLookup, PathsAndPathSearch)
{
    Scratch scratch;
    const std::string dir = scratch.dir.string();
    scratch.file("prog", "#!/bin/sh\n", 0755);
    scratch.file("plain", "text\n", 0644);
    std::filesystem::create_directory(scratch.dir / "sub");
    scratch.file("sub/tool", "#!/bin/sh\n", 0755);
    // A directory named like a program passes the execute test but is no program.
    std::filesystem::create_directories(scratch.dir / "hiding" / "ls");
    const char *absent = nullptr;
    // A marker, not a value: such a row has no PATH variable at all, whereas the row with an empty
    // string sets PATH to nothing. Both must end in 127.
    const std::string no_path = "(none)";
    const struct {
        std::string path;
        const char *name;
        const char *expected; // null: no result; '=': this path exactly
        std::string err;
        int status; // the status starts at 5
    } rows[] = {
        {dir, "prog", "/prog", "", 5},
        {":" + dir + "::", "prog", "/prog", "", 5},
        {"/nowhere:" + dir, "prog", "/prog", "", 5},
        {dir + "/", "prog", "//prog", "", 5},
        {dir, "sub/tool", "/sub/tool", "", 5},
        // An empty entry is not the working directory.
        {"::/nowhere:", "prog", absent, msg::not_found("prog"), 127},
        {dir, "plain", absent, msg::not_found("plain"), 127},
        {dir, "missing", absent, msg::not_found("missing"), 127},
        {no_path, "ls", absent, msg::not_found("ls"), 127},
        {"", "ls", absent, msg::not_found("ls"), 127},
        {"/usr/bin:/bin", "ls", "=/usr/bin/ls", "", 5},
        {dir + "/hiding:/usr/bin:/bin", "ls", "=/usr/bin/ls", "", 5},
        {dir + "/hiding", "ls", absent, msg::not_found("ls"), 127},
        // An empty name is looked up as the directory itself, which is skipped.
        {dir, "", absent, msg::not_found(""), 127},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("PATH " + row.path + ", name " + row.name);
        std::vector<std::string> env;
        if (row.path != no_path)
            env.push_back("PATH=" + row.path);
        Data data(env, 5);
        char *found = nullptr;
        int result = -1;
        const OxWritten err = ox_capture_fd(
            2, [&] { result = ox_get_executable_path(data.get(), row.name, &found); });
        EXPECT_EQ(err.bytes, row.err);
        EXPECT_EQ(data.data.exit_code, row.status);
        // The result, the status and the path must agree: a path comes with kFound and an
        // untouched 5, no path with kNotRun and 127.
        EXPECT_EQ(result, row.expected != nullptr ? kFound : kNotRun);
        if (row.expected == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            const std::string want =
                row.expected[0] == '=' ? std::string(row.expected + 1) : dir + row.expected;
            EXPECT_EQ(std::string(found), want);
        }
        // The caller owns the path that was found. Rows without one free a null pointer, which
        // does nothing.
        free(found);
    }
}

// Relative names resolve because the scratch directory is the working directory. The statuses tell
// two failures apart: 126 for a file that exists but may not be executed, 127 for one that cannot
// be reached, including a path that runs through a plain file.
TEST(ExecLookup, PathLikeNames)
{
    Scratch scratch;
    const std::string dir = scratch.dir.string();
    scratch.file("prog", "#!/bin/sh\n", 0755);
    scratch.file("plain", "text\n", 0644);
    // Has a leading dot but no slash. Getting back ".hidden" rather than the directory's path
    // joined to it shows that PATH was not searched.
    scratch.file(".hidden", "#!/bin/sh\n", 0755);
    const char *absent = nullptr;
    const struct {
        std::string name;
        const char *expected;
        std::string err;
        int status; // it starts at 5
    } rows[] = {
        {"./prog", "./prog", "", 5},
        {dir + "/prog", "", "", 5},
        {".hidden", ".hidden", "", 5},
        // A failure is never left as the last status, which may say success.
        {"./plain", absent, msg::exec_denied("./plain"), 126},
        {"./missing", absent, msg::no_such("./missing"), 127},
        {"/nowhere/prog", absent, msg::no_such("/nowhere/prog"), 127},
        {"./plain/prog", absent, msg::no_such("./plain/prog"), 127},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("name " + row.name);
        // A PATH that holds the file must not matter for a path-like name.
        Data data({"PATH=" + dir}, 5);
        char *found = nullptr;
        int result = -1;
        const OxWritten err = ox_capture_fd(
            2, [&] { result = ox_get_executable_path(data.get(), row.name.c_str(), &found); });
        EXPECT_EQ(err.bytes, row.err);
        EXPECT_EQ(data.data.exit_code, row.status);
        EXPECT_EQ(result, row.expected != nullptr ? kFound : kNotRun);
        if (row.expected == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            // An empty expectation stands for the row's own name, used where that name is built
            // from the scratch directory.
            EXPECT_EQ(std::string(found), row.expected[0] ? row.expected : row.name);
            // Compares addresses: the result must be a separate copy, since it is freed below
            // while the row keeps its name.
            EXPECT_NE(found, row.name.c_str());
        }
        free(found);
    }
    // A null name is neither found nor a failure to report: it has its own result, prints nothing
    // and leaves the status at 5.
    Data data(kPathOnly, 5);
    char *found = nullptr;
    int result = -1;
    const OxWritten err =
        ox_capture_fd(2, [&] { result = ox_get_executable_path(data.get(), nullptr, &found); });
    EXPECT_EQ(result, kNoPath);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(err.bytes, "");
    EXPECT_EQ(data.data.exit_code, 5);
}

// Real children supply the wait statuses, so the test does not build the encoding itself. An exit
// code is kept whole up to 255, and a signal gives 128 plus its number: SIGTERM is 15, hence 143.
TEST(ExecLaunch, WaitStatus)
{
    const struct {
        const char *what;
        std::function<void()> child;
        int expected;
    } rows[] = {
        {"exit 0", [] { _exit(0); }, 0},
        {"exit 3", [] { _exit(3); }, 3},
        {"exit 255", [] { _exit(255); }, 255},
        {"SIGTERM", [] { raise(SIGTERM); }, 128 + SIGTERM},
        {"SIGKILL", [] { raise(SIGKILL); }, 128 + SIGKILL},
        {"SIGPIPE", [] { raise(SIGPIPE); }, 128 + SIGPIPE},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // A child inherits ignored signals, and raise would then return instead of ending it.
            // SIGKILL needs no such reset, as it cannot be ignored.
            signal(SIGTERM, SIG_DFL);
            signal(SIGPIPE, SIG_DFL);
            row.child();
            // Reached only when the signal did not end the child. No row expects 100, and leaving
            // here keeps the child from running the remaining tests.
            _exit(100);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(ox_wait_status(status), row.expected);
    }
}

// The order in the pipeline decides, not the order in which children end: after "exit 5" in a
// child, a successful unset gives 0 even if that child is reaped later. An empty command sets
// nothing, so "exit 3" before one leaves 3. An accepted exit gives result 1 and stops the walk, so
// an echo after it prints nothing.
TEST(ExecWalk, StatusIsTheLastCommandThatSetsOne)
{
    const struct {
        Pipeline pipeline;
        int before;
        int result;
        int status;
        std::string out;
        std::string err;
    } rows[] = {
        {{{"echo", "hi"}, {"cat"}}, 5, 0, 0, "hi\n", ""},
        {{{"false"}, {"true"}}, 5, 0, 0, "", ""},
        {{{"true"}, {"false"}}, 5, 0, 1, "", ""},
        {{{"true"}, {"nosuch"}}, 5, 0, 127, "", msg::not_found("nosuch")},
        {{{"nosuch"}, {"true"}}, 5, 0, 0, "", msg::not_found("nosuch")},
        // 127 already there must not hide the lookup's own 127.
        {{{"false"}, {"nosuch"}}, 127, 0, 127, "", msg::not_found("nosuch")},
        {{{"true"}, {"./nosuch"}}, 5, 0, 127, "", msg::no_such("./nosuch")},
        {{{"./nosuch"}, {"true"}}, 5, 0, 0, "", msg::no_such("./nosuch")},
        {{{"./nosuch"}}, 5, 0, 127, "", msg::no_such("./nosuch")},
        {{{"true"}, {"/etc/passwd"}}, 5, 0, 126, "", msg::exec_denied("/etc/passwd")},
        {{{"sh", "-c", "exit 7"}}, 5, 0, 7, "", ""},
        {{{"sh", "-c", "kill -TERM $$"}}, 5, 0, 143, "", ""},
        {{{"sh", "-c", "kill -KILL $$"}, {"true"}}, 5, 0, 0, "", ""},
        {{{"true"}, {"sh", "-c", "kill -KILL $$"}}, 5, 0, 137, "", ""},
        {{{"sh", "-c", "exit 5"}, {"unset", "A"}}, 9, 0, 0, "", ""},
        {{{"sh", "-c", "exit 5"}, {"unset", "1A"}}, 9, 0, 1, msg::unset_invalid("1A"), ""},
        {{{"sh", "-c", "exit 5"}, {"exit", "1", "2"}}, 9, 0, 1, "", msg::kExitTooMany},
        {{{"exit", "1", "2"}, {"echo", "x"}}, 9, 0, 0, "x\n", msg::kExitTooMany},
        {{{"exit", "3"}, {"echo", "x"}}, 9, 1, 3, "", ""},
        {{{"echo", "x"}, {"exit", "4"}}, 9, 1, 4, "", ""},
        {{{"sh", "-c", "exit 6"}, {"exit"}}, 9, 1, 0, "", ""},
        {{{"sh", "-c", "exit 3"}, {}}, 9, 0, 3, "", ""},
        {{{}, {"echo", "x"}}, 9, 0, 0, "x\n", ""},
        {{{}}, 9, 0, 9, "", ""},
        {{{"echo", "a"}, {"cat"}, {"echo", "b"}}, 9, 0, 0, "b\n", ""},
        {{{"echo", "hi"}, {"cat"}, {"cat"}}, 9, 0, 0, "hi\n", ""},
        {{{"printf", "abc"}, {"wc", "-c"}}, 9, 0, 0, "3\n", ""},
        {{{"echo", "-n", "abc"}, {"wc", "-c"}}, 9, 0, 0, "3\n", ""},
        {{{"sh", "-c", "echo oops >&2; exit 2"}}, 9, 0, 2, "", "oops\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(show(row.pipeline));
        Data data(kPathOnly, row.before);
        const Outcome outcome = run(data, row.pipeline);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.out, row.out);
        EXPECT_EQ(outcome.err, row.err);
    }
}

TEST(ExecWalk, ArgumentsReachTheProgramAsTyped)
{
    Data data(kPathOnly);
    const Outcome outcome = run(data, {{"cat", "/proc/self/cmdline"}});
    // The kernel ends each argument with a zero byte: 4 bytes for cat and 19 for the path make 23.
    // The length is given because the string would otherwise stop at the first zero. The first
    // argument stays "cat", not the path the lookup found.
    EXPECT_EQ(outcome.out, std::string("cat\0/proc/self/cmdline\0", 23));
}

TEST(ExecWalk, BuiltinsChangeTheShellAnywhere)
{
    // The cd below moves the test process itself; this object's destructor moves it back.
    Scratch scratch;
    {
        Data data(kPathOnly);
        const Outcome outcome = run(data, {{"cd", "/"}, {"pwd"}});
        EXPECT_EQ(outcome.out, "/\n");
        EXPECT_EQ(std::filesystem::current_path(), "/");
    }
    {
        Data data(kPathOnly);
        // The two exports stand first and last with a program between them, so both have to run in
        // the shell's own process for their variables to be seen here.
        const Outcome outcome = run(data, {{"export", "A=1"}, {"cat"}, {"export", "B=2"}});
        EXPECT_EQ(std::string(get_value_by_key("A", data.data.env)), "1");
        EXPECT_EQ(std::string(get_value_by_key("B", data.data.env)), "2");
        EXPECT_EQ(outcome.status, 0);
    }
    {
        Data data(kPathOnly);
        const Outcome outcome = run(data, {{"export", "A=1"}, {"env"}});
        EXPECT_EQ(outcome.out, "A=1\nPATH=/usr/bin:/bin\n");
    }
    {
        // The lookup of a later command sees the change.
        Data data(kPathOnly);
        const Outcome outcome = run(data, {{"unset", "PATH"}, {"ls"}});
        EXPECT_EQ(outcome.err, msg::not_found("ls"));
        EXPECT_EQ(outcome.status, 127);
    }
}

TEST(ExecWalk, UnusableDescriptors)
{
    {
        // A program is not started: the failed redirection gives 1.
        Data data(kPathOnly, 0);
        // The status must be 1 rather than 3, which would show that the program had run.
        const Outcome outcome = run(data, {{"sh", "-c", "exit 3"}}, true, false);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.result, 0);
    }
    {
        // A built-in still runs, but the line failed all the same.
        Data data(kPathOnly, 0);
        const Outcome outcome = run(data, {{"export", "A=1"}}, true, false);
        EXPECT_EQ(outcome.status, 1);
        // The variable shows that export ran, although its own success did not become the line's
        // status.
        EXPECT_EQ(std::string(get_value_by_key("A", data.data.env)), "1");
    }
    {
        // The next command meets the end of its input at once.
        Data data(kPathOnly, 5);
        // Here the input is the unusable one, so sh is not started. For wc to count 0 bytes and
        // finish, no write end of its pipe may stay open; the status is then its own 0.
        const Outcome outcome = run(data, {{"sh", "-c", "exit 3"}, {"wc", "-c"}}, false);
        EXPECT_EQ(outcome.out, "0\n");
        EXPECT_EQ(outcome.status, 0);
    }
}

// These names get past the lookup and fail only at execve, so the message carries the system's
// reason. A text file with the execute bit but no interpreter line gives 126 and is not handed to
// a shell instead.
TEST(ExecLaunch, ChildFailures)
{
    Scratch scratch;
    const std::string dir = scratch.dir.string();
    scratch.file("noexec", "not a program\n", 0755);
    scratch.file("badinterp", "#!/nowhere/interp\n", 0755);
    std::filesystem::create_directory(scratch.dir / "adir");
    const struct {
        std::string name;
        int status;
        std::string reason;
    } rows[] = {
        {"./noexec", 126, "Exec format error"},
        {dir + "/adir", 126, "Permission denied"},
        // The interpreter is missing, so execve says the file is.
        {"./badinterp", 127, "No such file or directory"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Data data(kPathOnly, 5);
        const Outcome outcome = run(data, {{row.name}});
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, msg::cannot_run(row.name, row.reason));
    }
}

// The list is in byte order, which puts capitals before small letters, so "a" comes after "Z". An
// empty value is passed on, and a value may itself hold an equals sign. The full path is needed
// because plain env is the built-in.
TEST(ExecLaunch, EnvironmentInListOrder)
{
    Data data({"B=2", "a=3", "A=1", "PATH=/usr/bin:/bin", "Z=", "X=y=z"});
    const Outcome outcome = run(data, {{"/usr/bin/env"}});
    EXPECT_EQ(outcome.out, "A=1\nB=2\nPATH=/usr/bin:/bin\nX=y=z\nZ=\na=3\n");
}

TEST(ExecWalk, NeverWaitsOnItsOwnData)
{
    {
        Data data(kPathOnly);
        // yes stops only when its write fails, so once head has ended no other process, the shell
        // included, may still hold the read end.
        const Outcome outcome = run(data, {{"yes"}, {"head", "-1"}});
        EXPECT_EQ(outcome.out, "y\n");
        EXPECT_EQ(outcome.status, 0);
    }
    {
        Data data(kPathOnly);
        // Ten mebibytes are far more than the pipes hold, so waiting for one command before
        // starting the next would block for good.
        const Outcome outcome =
            run(data, {{"head", "-c", "10485760", "/dev/zero"}, {"cat"}, {"cat"}, {"wc", "-c"}});
        EXPECT_EQ(outcome.out, "10485760\n");
    }
    {
        // An accepted exit closes the reader its writer is blocked on.
        Data data(kPathOnly);
        const Outcome outcome = run(data, {{"yes"}, {"exit", "4"}});
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.status, 4);
    }
    {
        // A built-in writes far more than a pipe holds.
        const std::string big(100 * 1024, 'x');
        Data data({"BIG=" + big, "PATH=/usr/bin:/bin"});
        // env runs inside the shell, so writing straight into the pipe would block before wc is
        // started to read it. The count is 102405 bytes for BIG and 19 for PATH, 102424 in all.
        const Outcome outcome = run(data, {{"env"}, {"wc", "-c"}});
        const size_t expected =
            ("BIG=" + big + "\n").size() + std::string("PATH=/usr/bin:/bin\n").size();
        EXPECT_EQ(outcome.out, std::to_string(expected) + "\n");
    }
    {
        Data data(kPathOnly);
        Pipeline pipeline = {{"echo", "hi"}};
        // The 201 commands need 200 pipes. Holding them all at once would take 400 descriptors, so
        // this also tests that ends are closed along the way.
        for (int i = 0; i < 200; ++i)
            pipeline.push_back({"cat"});
        const Outcome outcome = run(data, pipeline);
        EXPECT_EQ(outcome.out, "hi\n");
        EXPECT_EQ(outcome.status, 0);
    }
}

TEST(ExecWalk, ProgramsGetOnlyTheirStandardDescriptors)
{
    // Descriptors the test process was itself started with, and that are not close-on-exec, reach
    // every program whatever the walk does. They are collected first so that they are not counted
    // against it.
    std::set<int> inherited;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = fcntl(fd, F_GETFD);
        if (flags != -1 && (flags & FD_CLOEXEC) == 0)
            inherited.insert(fd);
    }
    // ls stands first, after a built-in and after a program, since the shell holds different pipe
    // ends at each of these places. A cat follows it each time, so its output is a pipe too.
    const Pipeline rows[] = {
        {{"ls", "/proc/self/fd"}, {"cat"}},
        {{"echo", "x"}, {"ls", "/proc/self/fd"}, {"cat"}, {"cat"}},
        {{"true"}, {"ls", "/proc/self/fd"}, {"cat"}},
    };
    for (const Pipeline &pipeline : rows) {
        SCOPED_TRACE(show(pipeline));
        Data data(kPathOnly);
        const Outcome outcome = run(data, pipeline);
        std::istringstream lines(outcome.out);
        std::set<int> seen;
        std::vector<int> extra;
        for (std::string line; std::getline(lines, line);) {
            const int fd = std::stoi(line);
            seen.insert(fd);
            // A pipe end that leaked into ls would be listed here beside the directory it reads
            // and make the count 2.
            if (fd > 2 && inherited.count(fd) == 0)
                extra.push_back(fd);
        }
        EXPECT_TRUE(seen.count(0) && seen.count(1) && seen.count(2)) << outcome.out;
        // The one left is the directory that ls itself reads.
        EXPECT_EQ(extra.size(), 1u) << outcome.out;
    }
}
