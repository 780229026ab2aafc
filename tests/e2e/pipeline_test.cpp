// Pipelines that must never wait on their own data, with data too big to write out
// (cases/pipeline.test.sh and cases/programs.test.sh have the rest). The runner's timeout only
// guards against a hang; nothing here is timed.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Runs pipelines whose data outgrows a pipe's default 64 KiB on Linux, so a writer that fills the
// pipe blocks until somebody drains it. A shell that ran a built-in to its end before starting the
// reader would hang here. The tests cover one large variable, a large environment listing and
// 200-stage pipelines. Each hands its table to the harness with the exact output and status
// expected, so lost or extra bytes show up as well as a hang.
TEST(PipelineMend, NeverWaitsOnItsOwnData)
{
    // The bulk sits in the environment, so the script line itself stays short. echo adds a newline
    // to the 102400 characters, hence 102401.
    e2e::check_all({
        {.name = "a built-in's output past a pipe's capacity",
         .script = "echo $BIG | wc -c\n",
         .out = "102401\n",
         .err = "",
         .status = 0,
         .env = {"BIG=" + e2e::repeat("x", 102400)}},
    });
}

TEST(PipelineMend, BigEnvironmentThroughAPipe)
{
    // 102400 bytes is more than a default pipe holds, yet below the 128 KiB Linux allows for one
    // environment string, so execve still accepts it.
    const std::string big = e2e::repeat("x", 100 * 1024);
    // Given out of key order on purpose: the cat cases pass only if the built-ins sort.
    const std::vector<std::string> env = {"ZZ=last", "PATH=/usr/bin:/bin", "BIG=" + big, "A=1"};
    // The entries of env as key=value lines, in key order.
    const std::string listing = "A=1\nBIG=" + big + "\nPATH=/usr/bin:/bin\nZZ=last\n";
    // 4 + 102405 + 19 + 8 = 102436 bytes; a variable added or dropped by the shell would change
    // the count.
    const std::string count = std::to_string(listing.size()) + "\n";
    // Each line gains 13 bytes over the plain listing, "declare -x " and two quotes.
    const std::string declared = "declare -x A=\"1\"\ndeclare -x BIG=\"" + big +
                                 "\"\ndeclare -x PATH=\"/usr/bin:/bin\"\ndeclare -x ZZ=\"last\"\n";
    e2e::check_all(e2e::started_with({}, {
                                             {.name = "env | wc -c",
                                              .script = "env | wc -c\n",
                                              .out = count,
                                              .err = "",
                                              .status = 0,
                                              .env = env},
                                             {.name = "env | cat",
                                              .script = "env | cat\n",
                                              .out = listing,
                                              .err = "",
                                              .status = 0,
                                              .env = env},
                                             {.name = "a program's environment",
                                              .script = "/usr/bin/env | wc -c\n",
                                              .out = count,
                                              .err = "",
                                              .status = 0,
                                              .env = env},
                                             {.name = "export | wc -c",
                                              .script = "export | wc -c\n",
                                              .out = std::to_string(declared.size()) + "\n",
                                              .err = "",
                                              .status = 0,
                                              .env = env},
                                             {.name = "export | cat",
                                              .script = "export | cat\n",
                                              .out = declared,
                                              .err = "",
                                              .status = 0,
                                              .env = env},
                                         }));
}

TEST(PipelineMend, LongPipelines)
{
    std::string cats;
    // 198 cats plus the two ends written in each case below make 200 commands. A write end left
    // open in any stage would keep its reader from seeing end of file.
    for (int i = 0; i < 198; ++i)
        cats += " | cat";
    e2e::check_all({
        {"echo and 199 cats", "echo hi" + cats + " | cat\n", "hi\n", "", 0},
        {"a megabyte through 200 stages", "head -c 1000000 /dev/zero" + cats + " | wc -c\n",
         "1000000\n", "", 0},
    });
}

} // namespace
