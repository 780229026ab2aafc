// Pipelines and programs: the walk over a line's commands, built-ins inside pipelines,
// program lookup and launch, statuses, and pipelines that must never wait on their own
// data. The runner's timeout only guards against a hang; nothing here is timed.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(Pipeline, JoinsCommands)
{
    e2e::check_all({
        {"echo hi | cat", "echo hi | cat\n", "hi\n", "", 0},
        {"several programs", "echo a | cat | cat | cat\n", "a\n", "", 0},
        {"a built-in into a program", "echo -n abc | wc -c\n", "3\n", "", 0},
        {"a built-in after a built-in", "echo a | echo b\n", "b\n", "", 0},
        {"a built-in after a program", "/bin/echo a | echo b\n", "b\n", "", 0},
    });
}

TEST(Pipeline, StatusIsTheLastCommands)
{
    e2e::check_all({
        {"false | true", "false | true\n", "", "", 0},
        {"true | false", "true | false\n", "", "", 1},
        {"true | nosuch", "true | nosuch\n", "", "nosuch: command not found\n", 127},
        {"nosuch | true", "nosuch | true\n", "", "nosuch: command not found\n", 0},
        {"a program's code before the last", "sh -c 'exit 3' | cat\necho $?\n", "0\n", "", 0},
        {"a program's code last", "cat /dev/null | sh -c 'exit 3'\n", "", "", 3},
        {"a built-in last", "false | echo x\necho $?\n", "x\n0\n", "", 0},
        {"a built-in's failure last", "true | cd missing\n", "", "No suck file or directory", 1},
    });
}

TEST(Pipeline, BuiltinsRunInTheShell)
{
    const char *const many = "tindle: exit too many arguments";
    e2e::check_all({
        {"ls | exit ends the shell (differs from bash)", "ls | exit\necho no\n", "", "", 0},
        {"exit with a status after a program (differs from bash)",
         "/bin/echo x | exit 4\necho no\n", "", "", 4},
        // The refused exit writes its message; echo runs and sets the status.
        {"exit 1 2 | echo x: the shell goes on", "exit 1 2 | echo x\n", "x\n", many, 0},
        {"exit 1 2 | echo x, then $?", "exit 1 2 | echo x\necho $?\n", "x\n0\n", many, 0},
        {"cat reads the rest of the script and exit still ends the shell",
         "cat | exit 3\necho no\n", "", "", 3},
        {"a program before exit does not set the status", "sh -c 'exit 7' | exit\n", "", "", 0},
        {"exit's status over a later program's (differs from bash)", "exit 5 | sh -c 'exit 7'\n",
         "", "", 5},
        {"a refused exit after a program", "sh -c 'exit 7' | exit 1 2\n", "", many, 1},
        {"cd / | pwd (differs from bash)", "cd / | pwd\n", "/\n", "", 0},
        {"cd in a pipeline stays done (differs from bash)", "cd / | cat\npwd\n", "/\n", "", 0},
    });
}

// Whether a command after exit ran shows in the file it would make.
TEST(Pipeline, ExitEndsTheWalk)
{
    e2e::check_all({
        {"exit | touch: touch never runs (differs from bash)",
         "exit | touch made\necho no\n",
         "",
         "",
         0,
         {},
         {},
         {},
         {},
         {"made"}},
        {"exit 3 | touch (differs from bash)",
         "exit 3 | touch made\n",
         "",
         "",
         3,
         {},
         {},
         {},
         {},
         {"made"}},
        {"touch | exit: touch has run (differs from bash)",
         "touch made | exit 4\necho no\n",
         "",
         "",
         4,
         {},
         {{"made", ""}}},
        {"refused exit | touch: touch runs",
         "exit 1 2 | touch made\n",
         "",
         "tindle: exit too many arguments",
         0,
         {},
         {{"made", ""}}},
    });
}

TEST(Programs, LookedUpInPath)
{
    const std::map<std::string, std::string> both = {{"a/prog", "#!/bin/sh\necho a\n"},
                                                     {"b/prog", "#!/bin/sh\necho b\n"}};
    e2e::check_all({
        // Built-in names are compared exactly.
        {"ECHO is not echo", "ECHO hi\n", "", "ECHO: command not found\n", 127},
        {"ECHO is looked up in PATH",
         "/bin/chmod +x bin/ECHO\nexport PATH=bin:/bin\nECHO hi\n",
         "upper hi\n",
         "",
         0,
         {{"bin/ECHO", "#!/bin/sh\necho upper \"$@\"\n"}}},
        {"Exit does not end the shell", "Exit 3\necho $?\n", "127\n", "Exit: command not found\n",
         0},
        {"unset PATH: not found", "unset PATH\nls\n", "", "ls: command not found\n", 127},
        {"unset PATH: built-ins still run", "unset PATH\necho still\n", "still\n", "", 0},
        {"an empty PATH", "ls\n", "", "ls: command not found\n", 127, {}, {}, {"PATH="}},
        {"PATH=:/bin runs /bin/ls", "ls\n", "x.txt\n", "", 0, {{"x.txt", ""}}, {}, {"PATH=:/bin"}},
        // An empty entry is dropped: bash would search the working directory.
        {"PATH=:/bin does not search the working directory (differs from bash)",
         "/bin/chmod +x prog\nprog\n",
         "",
         "prog: command not found\n",
         127,
         {{"prog", "#!/bin/sh\necho prog\n"}},
         {},
         {"PATH=:/bin"}},
        {"a directory with a trailing slash",
         "ls\n",
         "x.txt\n",
         "",
         0,
         {{"x.txt", ""}},
         {},
         {"PATH=/bin/"}},
        // Only a leading '.' or '/' makes a path.
        {"bin/ls is looked up below PATH (differs from bash)",
         "bin/ls\n",
         "x.txt\n",
         "",
         0,
         {{"x.txt", ""}},
         {},
         {"PATH=/usr"}},
        {"the first directory wins", "/bin/chmod +x a/prog b/prog\nexport PATH=a:b\nprog\n", "a\n",
         "", 0, both},
        {"a file without the execute bit is passed over",
         "/bin/chmod +x b/prog\nexport PATH=a:b\nprog\n", "b\n", "", 0, both},
    });
}

TEST(Programs, PathNames)
{
    const std::map<std::string, std::string> prog = {
        {"prog", "#!/bin/sh\nprintf '%s' \"$0\"\nprintf '[%s]' \"$@\"\necho\n"}};
    e2e::check_all({
        {"./prog runs with its name as typed", "/bin/chmod +x prog\n./prog a 'b c'\n",
         "./prog[a][b c]\n", "", 0, prog},
        {"a missing ./prog: 127, as in bash", "true\n./prog\necho $?\n", "127\n",
         "tindle: ./prog: No such file or directory\n", 0},
        {"a missing ./prog as the last line", "true\n./prog\n", "",
         "tindle: ./prog: No such file or directory\n", 127},
        {"a ./prog without the execute bit: 126", "./prog\necho $?\n", "126\n",
         "tindle: ./prog: permission denied\n", 0, prog},
        {"a missing absolute path", "/no/such/prog\n", "",
         "tindle: /no/such/prog: No such file or directory\n", 127},
        {"a path through a file", "./prog/x\n", "",
         "tindle: ./prog/x: No such file or directory\n", 127, prog},
        {"a name led by '.' is a path (differs from bash)", ".hidden\n", "",
         "tindle: .hidden: No such file or directory\n", 127},
        // A directory passes the execute test and then cannot be run.
        {"a directory",
         "./sub\n",
         "",
         "tindle: ./sub: Permission denied\n",
         126,
         {{"sub/.keep", ""}}},
        {"an executable text without #! (differs from bash)",
         "/bin/chmod +x script\n./script\n",
         "",
         "tindle: ./script: Exec format error\n",
         126,
         {{"script", "echo hi\n"}}},
    });
}

TEST(Programs, SeeTheEnvironmentSorted)
{
    // Sorted by key, where bash hands on the order it was given.
    const std::vector<std::string> env = {"ZEBRA=z", "PATH=/usr/bin:/bin", "APPLE=a"};
    e2e::check_all(
        e2e::started_with({}, {
                                  {"the process environment",
                                   "/usr/bin/env\n",
                                   "APPLE=a\nPATH=/usr/bin:/bin\nZEBRA=z\n",
                                   "",
                                   0,
                                   {},
                                   {},
                                   env},
                                  {"with exported variables",
                                   "export MANGO=m BANANA=b\n/usr/bin/env\n",
                                   "APPLE=a\nBANANA=b\nMANGO=m\nPATH=/usr/bin:/bin\nZEBRA=z\n",
                                   "",
                                   0,
                                   {},
                                   {},
                                   env},
                                  {"after unset",
                                   "unset APPLE\n/usr/bin/env | cat\n",
                                   "PATH=/usr/bin:/bin\nZEBRA=z\n",
                                   "",
                                   0,
                                   {},
                                   {},
                                   env},
                              }));
}

// 128 + N after signal N, as the shell's own status and as $?.
TEST(Programs, StatusAfterASignal)
{
    e2e::check_all({
        {"TERM: 143", "sh -c 'kill -TERM $$'\n", "", "", 143},
        {"KILL: 137", "sh -c 'kill -KILL $$'\n", "", "", 137},
        {"INT: 130", "sh -c 'kill -INT $$'\n", "", "", 130},
        {"QUIT: 131", "sh -c 'ulimit -c 0; kill -QUIT $$'\n", "", "", 131},
        {"TERM seen by $?", "sh -c 'kill -TERM $$'\necho $?\n", "143\n", "", 0},
        {"KILL seen by $?", "sh -c 'kill -KILL $$'\necho $?\n", "137\n", "", 0},
        {"INT seen by $?", "sh -c 'kill -INT $$'\necho $?\n", "130\n", "", 0},
        {"QUIT seen by $?", "sh -c 'ulimit -c 0; kill -QUIT $$'\necho $?\n", "131\n", "", 0},
        {"last in a pipeline", "cat /dev/null | sh -c 'kill -KILL $$'\n", "", "", 137},
        {"last in a pipeline, seen by $?", "true | sh -c 'kill -INT $$'\necho $?\n", "130\n", "",
         0},
        {"not last in a pipeline", "sh -c 'kill -TERM $$' | cat\n", "", "", 0},
        {"not last in a pipeline, seen by $?", "sh -c 'kill -INT $$' | true\necho $?\n", "0\n", "",
         0},
        {"the shell goes on", "sh -c 'kill -KILL $$'\nsh -c 'kill -INT $$'\necho on\n", "on\n", "",
         0},
    });
}

TEST(PipelineMend, NeverWaitsOnItsOwnData)
{
    e2e::check_all({
        {"yes | head -1", "yes | head -1\n", "y\n", "", 0},
        {"100 MiB through two cats", "head -c 104857600 /dev/zero | cat | cat | wc -c\n",
         "104857600\n", "", 0},
        {"a writer whose reader is a built-in", "head -c 1000000 /dev/zero | echo done\n", "done\n",
         "", 0},
        {"a writer whose reader is exit", "head -c 1000000 /dev/zero | exit 5\n", "", "", 5},
        {"a built-in's output past a pipe's capacity",
         "echo $BIG | wc -c\n",
         "102401\n",
         "",
         0,
         {},
         {},
         {"BIG=" + e2e::repeat("x", 102400)}},
    });
}

TEST(PipelineMend, BigEnvironmentThroughAPipe)
{
    const std::string big = e2e::repeat("x", 100 * 1024);
    const std::vector<std::string> env = {"ZZ=last", "PATH=/usr/bin:/bin", "BIG=" + big, "A=1"};
    // The entries of env as key=value lines, in key order.
    const std::string listing = "A=1\nBIG=" + big + "\nPATH=/usr/bin:/bin\nZZ=last\n";
    const std::string count = std::to_string(listing.size()) + "\n";
    const std::string declared = "declare -x A=\"1\"\ndeclare -x BIG=\"" + big +
                                 "\"\ndeclare -x PATH=\"/usr/bin:/bin\"\ndeclare -x ZZ=\"last\"\n";
    e2e::check_all(e2e::started_with(
        {}, {
                {"env | wc -c", "env | wc -c\n", count, "", 0, {}, {}, env},
                {"env | cat", "env | cat\n", listing, "", 0, {}, {}, env},
                {"a program's environment", "/usr/bin/env | wc -c\n", count, "", 0, {}, {}, env},
                {"export | wc -c",
                 "export | wc -c\n",
                 std::to_string(declared.size()) + "\n",
                 "",
                 0,
                 {},
                 {},
                 env},
                {"export | cat", "export | cat\n", declared, "", 0, {}, {}, env},
            }));
}

TEST(PipelineMend, ProgramsGetOnlyTheStandardDescriptors)
{
    // ls lists its own handle on the directory as 3.
    const std::string fds = "0\n1\n2\n3\n";
    e2e::check_all({
        {"first of two", "ls /proc/self/fd | cat\n", fds, "", 0},
        {"in the middle", "echo x | ls /proc/self/fd | cat\n", fds, "", 0},
        {"last, after a program", "true | ls /proc/self/fd\n", fds, "", 0},
        {"first of four", "ls /proc/self/fd | cat | cat | cat\n", fds, "", 0},
        {"with an output file", "ls /proc/self/fd > f\n", "", "", 0, {}, {{"f", fds}}},
        {"with an input file", "ls /proc/self/fd < in | cat\n", fds, "", 0, {{"in", "x\n"}}},
        {"with a here-document", "ls /proc/self/fd << EOF | cat\nx\nEOF\n", fds, "", 0},
        // Lines that opened, rejected and handed over descriptors leave nothing behind.
        {"after lines that used descriptors",
         "cat < missing\necho a > /no/dir/f\necho a > f1 > f2\necho a | echo b | echo c\n"
         "export 1A | unset 2B | echo\ncat << E | cat\nx\nE\nls /proc/self/fd\n",
         "c\n\nx\n" + fds,
         "tindle: missing: No such file or directory\ntindle: /no/dir/f: Permission denied\n", 0},
    });
}

TEST(PipelineMend, LongPipelines)
{
    std::string cats;
    for (int i = 0; i < 198; ++i)
        cats += " | cat";
    e2e::check_all({
        {"echo and 199 cats", "echo hi" + cats + " | cat\n", "hi\n", "", 0},
        {"a megabyte through 200 stages", "head -c 1000000 /dev/zero" + cats + " | wc -c\n",
         "1000000\n", "", 0},
    });
}

} // namespace
