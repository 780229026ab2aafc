// The shell's arguments: -c TEXT, FILE, --help, --version, and what goes wrong with them.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tindle_version.h"

namespace
{

using e2e::Case;
using e2e::Options;

Options with_args(std::vector<std::string> args)
{
    Options opt;
    opt.args = std::move(args);
    return opt;
}

const std::string kUsage =
    "usage: tindle [-eilsvx] [-o OPTION] [FILE | -c TEXT]\n"
    "  tindle          read lines from standard input (with a prompt at a\n"
    "                  terminal)\n"
    "  tindle FILE     read the lines of FILE (a first line starting with #!\n"
    "                  is skipped)\n"
    "  tindle -c TEXT  run the lines of TEXT\n"
    "  -s              read the lines from standard input\n"
    "  -i              interactive: prompts even without a terminal\n"
    "  -l, --login     a login shell (it reads no file all the same)\n"
    "  -e              end after the first line whose status is not 0\n"
    "  -x              write each command to standard error before it runs\n"
    "  -v              write each line to standard error as it is read\n"
    "  -o errexit, -o xtrace, -o verbose   the same as -e, -x, -v\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

// The rows that name the usage text, the version or the built shell's path; the others are in
// cases/invocation.test.sh.
TEST(Invocation, TextGivenWithC)
{
    e2e::check_all({
        {"-c without a text",
         "",
         "",
         "tindle: -c: option requires an argument\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"-c"})},
    });
}

TEST(Invocation, ScriptFile)
{
    const std::string shebang = std::string("#!") + TINDLE_BIN + "\necho via the kernel\n";
    e2e::check_all({
        {"started by the kernel through its #! line",
         "/bin/chmod +x s\n./s\n",
         "via the kernel\n",
         "",
         0,
         {{"s", shebang}},
         {},
         {},
         {}},
    });
}

TEST(Invocation, HelpVersionAndUnknownOptions)
{
    e2e::check_all({
        {"--help", "", kUsage, "", 0, {}, {}, {}, with_args({"--help"})},
        {"--version",
         "",
         std::string("tindle ") + TINDLE_VERSION + "\n",
         "",
         0,
         {},
         {},
         {},
         with_args({"--version"})},
        {"an unknown option",
         "",
         "",
         "tindle: -u: unknown option\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"-u"})},
        {"an unknown option in a cluster is named alone",
         "echo never\n",
         "",
         "tindle: -u: unknown option\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"-eu"})},
        {"an unknown -o name",
         "",
         "",
         "tindle: -o nounset: unknown option\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"-o", "nounset"})},
        {"-o without a name",
         "",
         "",
         "tindle: -o: option requires an argument\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"-o"})},
        {"an unknown long option",
         "",
         "",
         "tindle: --nope: unknown option\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"--nope"})},
    });
}

} // namespace
