// The shell's arguments: -c TEXT, FILE, --help, --version, and what goes wrong with them.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tindle_version.h"

namespace
{

using e2e::Case;
using e2e::Options;

// Each row builds its own Options here, so fields other than args keep their defaults and nothing
// carries over from one row to the next.
Options with_args(std::vector<std::string> args)
{
    Options opt;
    opt.args = std::move(args);
    return opt;
}

using msg::kUsage;

// The rows that name the usage text, the version or the built shell's path; the others are in
// cases/invocation.test.sh.
TEST(Invocation, TextGivenWithC)
{
    // With -c as the last argument there is no text to take: the message and then the usage text
    // go to standard error, standard output stays empty and the status is 2.
    e2e::check_all({
        {.name = "-c without a text",
         .script = "",
         .out = "",
         .err = msg::needs_argument("-c") + kUsage,
         .status = 2,
         .opt = with_args({"-c"})},
    });
}

TEST(Invocation, ScriptFile)
{
    // For ./s the kernel reads the path after #! and starts that program with ./s as its argument,
    // so the shell gets a FILE operand although the row sets no args. The script runs chmod first
    // because the kernel refuses to execute a file without the execute bit.
    const std::string shebang = std::string("#!") + TINDLE_BIN + "\necho via the kernel\n";
    e2e::check_all({
        {.name = "started by the kernel through its #! line",
         .script = "/bin/chmod +x s\n./s\n",
         .out = "via the kernel\n",
         .err = "",
         .status = 0,
         .before = {{"s", shebang}}},
    });
}

TEST(Invocation, HelpVersionAndUnknownOptions)
{
    // Usage that was asked for goes to standard output with status 0; after an error the same text
    // follows the message on standard error with status 2. In -eu the e is accepted and the
    // message names -u, not the cluster; the empty output shows that the echo did not run. A bad
    // -o name is reported together with its option, as "-o nounset".
    e2e::check_all({
        {.name = "--help",
         .script = "",
         .out = kUsage,
         .err = "",
         .status = 0,
         .opt = with_args({"--help"})},
        {.name = "--version",
         .script = "",
         .out = std::string("tindle ") + TINDLE_VERSION + "\n",
         .err = "",
         .status = 0,
         .opt = with_args({"--version"})},
        {.name = "an unknown option",
         .script = "",
         .out = "",
         .err = msg::unknown_option("-u") + kUsage,
         .status = 2,
         .opt = with_args({"-u"})},
        {.name = "an unknown option in a cluster is named alone",
         .script = "echo never\n",
         .out = "",
         .err = msg::unknown_option("-u") + kUsage,
         .status = 2,
         .opt = with_args({"-eu"})},
        {.name = "an unknown -o name",
         .script = "",
         .out = "",
         .err = msg::unknown_option("-o nounset") + kUsage,
         .status = 2,
         .opt = with_args({"-o", "nounset"})},
        {.name = "-o without a name",
         .script = "",
         .out = "",
         .err = msg::needs_argument("-o") + kUsage,
         .status = 2,
         .opt = with_args({"-o"})},
        {.name = "an unknown long option",
         .script = "",
         .out = "",
         .err = msg::unknown_option("--nope") + kUsage,
         .status = 2,
         .opt = with_args({"--nope"})},
    });
}

} // namespace
