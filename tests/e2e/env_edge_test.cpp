// The shell started with a hand-made environment table: thousands of variables, a huge one,
// a key given twice, strings without '=', and nothing at all.
#include "cases.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

const std::string kPath = "PATH=/usr/bin:/bin";

TEST(EnvEdge, FiveThousandVariables)
{
    std::vector<std::pair<std::string, std::string>> vars;
    for (int i = 0; i < 5000; i++)
        vars.emplace_back("V" + std::to_string(i), "value" + std::to_string(i));
    // Handed over in no particular order; the shell keeps them sorted by key.
    std::vector<std::string> env = {kPath};
    auto shuffled = vars;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5000));
    for (const auto &[key, value] : shuffled)
        env.push_back(key + "=" + value);
    vars.emplace_back("PATH", "/usr/bin:/bin");
    std::sort(vars.begin(), vars.end());
    std::string sorted;
    for (const auto &[key, value] : vars)
        sorted += key + "=" + value + "\n";

    // A program gets the same table, in the same order.
    e2e::check_all(e2e::started_with(env, {{"listed by env and by a program",
                                            "env | wc -l\nexport | wc -l\necho $V4321 $V0 $V4999\n"
                                            "env > listed\n/usr/bin/env > seen\n",
                                            "5001\n5001\nvalue4321 value0 value4999\n",
                                            "",
                                            0,
                                            {},
                                            {{"listed", sorted}, {"seen", sorted}}}}));
}

// A program whose execve fails for its size is ended by valgrind with 101, past the point where
// the child could say why.
const e2e::Labelled kBig("EnvEdge.VariableOf100KiB", {"no-valgrind"},
                         "valgrind ends a failed execve");

TEST(EnvEdge, VariableOf100KiB)
{
    std::string big;
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                 " |<>-_=/.:,;!?*&%#@~^()[]{}+";
    for (std::size_t i = 0; big.size() < 100 * 1024; i++)
        big += alphabet[(i * 7 + i / 61) % alphabet.size()];
    big[0] = 'B';
    const std::string table_size = std::to_string(kPath.size() + 1 + 4 + big.size() + 1);
    // Twice the size is past what the kernel takes for one string of a program's table:
    // the built-ins still see it, programs cannot start (126) until it is gone.
    e2e::check_all(e2e::started_with(
        {kPath, "BIG=" + big},
        {{"built-ins and programs",
          "echo $BIG > out\n/bin/echo $BIG > out2\nenv | wc -c\n/usr/bin/env | wc -c\n"
          "export COPY=$BIG\necho $COPY | wc -c\nexport TWICE=$BIG$COPY\necho $TWICE > out3\n"
          "ls -d /\necho $?\nunset TWICE\nls -d /\n",
          table_size + "\n" + table_size + "\n" + std::to_string(big.size() + 1) + "\n126\n/\n",
          "tindle: /usr/bin/ls: Argument list too long\n",
          0,
          {},
          {{"out", big + "\n"}, {"out2", big + "\n"}, {"out3", big + big + "\n"}}}}));
}

// Of a key given twice, the later string stands first: it is the one found and changed
// (bash keeps only the later one); unset takes both away, so that no program is handed the
// earlier one.
TEST(EnvEdge, KeyGivenTwice)
{
    e2e::check_all(e2e::started_with(
        {kPath, "X=1", "X=2"},
        {
            {"the later value is found", "echo $X\n", "2\n", "", 0},
            {"env lists both, the later first", "env\n", kPath + "\nX=2\nX=1\n", "", 0},
            {"a program gets both, the later first", "/usr/bin/env\n", kPath + "\nX=2\nX=1\n", "",
             0},
            {"unset removes both", "unset X\necho x$X\nenv\n/usr/bin/env\n",
             "x\n" + kPath + "\n" + kPath + "\n", "", 0},
            {"unset twice is the same", "unset X\nunset X\necho x$X\nenv\n", "x\n" + kPath + "\n",
             "", 0},
            {"export changes only the later", "export X=3\nenv\n", kPath + "\nX=3\nX=1\n", "", 0},
        }));
    // The same rule for PATH: the later one is searched.
    e2e::check_all(e2e::started_with({"PATH=/nowhere", kPath},
                                     {{"the later PATH is searched", "ls -d /\n", "/\n", "", 0}}));
    e2e::check_all(e2e::started_with(
        {kPath, "PATH=/nowhere"},
        {{"the earlier PATH is not", "ls -d /\n", "", "ls: command not found\n", 127}}));
}

// Strings without '=' are skipped; the others are taken as usual.
TEST(EnvEdge, StringWithoutEqualsIsSkipped)
{
    e2e::check_all(e2e::started_with(
        {"B=2", "NOEQ", kPath, "A=1", "ALSO_NO_EQUALS"},
        {
            {"env", "env\n", "A=1\nB=2\n" + kPath + "\n", "", 0},
            {"a program", "/usr/bin/env\n", "A=1\nB=2\n" + kPath + "\n", "", 0},
            {"no such variable", "echo x$NOEQ $A$B\n", "x 12\n", "", 0},
            {"nothing to unset", "unset NOEQ\necho $?\nenv | wc -l\n", "0\n3\n", "", 0},
        }));
    e2e::check_all(
        e2e::started_with({"NOEQ"}, {{"only such strings", "env\necho x$NOEQ\n", "x\n", "", 0}}));
}

// Keys are taken as written, whatever they hold; a byte of 128 or more sorts before
// everything, the empty key included. `$1A` and `$A-B` name those keys (bash reads `$1`
// and `$A`), and unset takes them without a complaint.
TEST(EnvEdge, UnusualKeys)
{
    const std::string sorted = "\xe9=hi\n=x\n1A=x\nA=b=c\nA-B=y\nE=\n" + kPath + "\n";
    e2e::check_all(e2e::started_with({"A-B=y", "1A=x", "A=b=c", "=x", "\xe9=hi", "E=", kPath},
                                     {
                                         {"env", "env\n", sorted, "", 0},
                                         {"a program", "/usr/bin/env\n", sorted, "", 0},
                                         {"values", "echo $A $A-B $1A x$E\n", "b=c y x x\n", "", 0},
                                         {"unset", "unset 1A A-B\necho $?\nenv\n",
                                          "0\n\xe9=hi\n=x\nA=b=c\nE=\n" + kPath + "\n", "", 0},
                                     }));
}

TEST(EnvEdge, EmptyEnvironment)
{
    e2e::check_all(e2e::started_with(
        {}, {
                {"env prints nothing", "env\n", "", "", 0},
                {"export prints nothing", "export\n", "", "", 0},
                // bash would fall back on a default PATH.
                {"no PATH: nothing is found", "ls\n", "", "ls: command not found\n", 127},
                {"a path still runs, with an empty table", "/usr/bin/env\necho $?\n", "0\n", "", 0},
                {"no variable has a value", "echo x$PATH$HOME\n", "x\n", "", 0},
                {"no HOME for cd", "cd\necho $?\n", "1\n", "cd: HOME not set", 0},
                {"export fills it", "export A=1\nenv\n/usr/bin/env\n", "A=1\nA=1\n", "", 0},
            }));
}

} // namespace
