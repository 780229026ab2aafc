// The shell started with a hand-made environment table: thousands of variables, a huge one,
// a key given twice, strings without '=', and nothing at all.
#include "cases.h"
#include "harness.h"
#include "messages.h"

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
    e2e::check_all(
        e2e::started_with(env, {{.name = "listed by env and by a program",
                                 .script = "env | wc -l\nexport | wc -l\necho $V4321 $V0 $V4999\n"
                                           "env > listed\n/usr/bin/env > seen\n",
                                 .out = "5001\n5001\nvalue4321 value0 value4999\n",
                                 .err = "",
                                 .status = 0,
                                 .after = {{"listed", sorted}, {"seen", sorted}}}}));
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
        {{.name = "built-ins and programs",
          .script =
              "echo $BIG > out\n/bin/echo $BIG > out2\nenv | wc -c\n/usr/bin/env | wc -c\n"
              "export COPY=$BIG\necho $COPY | wc -c\nexport TWICE=$BIG$COPY\necho $TWICE > out3\n"
              "ls -d /\necho $?\nunset TWICE\nls -d /\n",
          .out =
              table_size + "\n" + table_size + "\n" + std::to_string(big.size() + 1) + "\n126\n/\n",
          .err = msg::cannot_run("/usr/bin/ls", "Argument list too long"),
          .status = 0,
          .after = {{"out", big + "\n"}, {"out2", big + "\n"}, {"out3", big + big + "\n"}}}}));
}

} // namespace
