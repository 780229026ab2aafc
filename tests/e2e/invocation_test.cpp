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

// Starts the built shell with chosen arguments, or through a script's `#!` line, and states the
// output, error text and status it must give. Rows put their arguments in through with_args, which
// sets args and leaves the other Options as they are by default. A usage error expects one line
// naming the fault, then all of kUsage on standard error, and status 2; --help expects the same
// text on standard output and status 0.
Options with_args(std::vector<std::string> args)
{
    Options opt;
    opt.args = std::move(args);
    return opt;
}

// A copy of the help text written out by hand, so a change to the shell's wording must be made
// here as well. Both --help and the usage errors compare against it.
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
        {.name = "-c without a text",
         .script = "",
         .out = "",
         .err = "tindle: -c: option requires an argument\n" + kUsage,
         .status = 2,
         .opt = with_args({"-c"})},
    });
}

TEST(Invocation, ScriptFile)
{
    // The std::string around "#!" is what makes + join text, as two C strings cannot be added. The
    // kernel hands the script's path to the shell as FILE, whose first line is skipped because it
    // starts with #!.
    const std::string shebang = std::string("#!") + TINDLE_BIN + "\necho via the kernel\n";
    // The outer shell reads the two lines of .script; chmod must come first, since the kernel
    // refuses to start a file without the execute bit.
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
    // In -eu the letter e is valid, so the message names -u alone; the row's script would print
    // "never" if the shell went on after the error.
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
         .err = "tindle: -u: unknown option\n" + kUsage,
         .status = 2,
         .opt = with_args({"-u"})},
        {.name = "an unknown option in a cluster is named alone",
         .script = "echo never\n",
         .out = "",
         .err = "tindle: -u: unknown option\n" + kUsage,
         .status = 2,
         .opt = with_args({"-eu"})},
        {.name = "an unknown -o name",
         .script = "",
         .out = "",
         .err = "tindle: -o nounset: unknown option\n" + kUsage,
         .status = 2,
         .opt = with_args({"-o", "nounset"})},
        {.name = "-o without a name",
         .script = "",
         .out = "",
         .err = "tindle: -o: option requires an argument\n" + kUsage,
         .status = 2,
         .opt = with_args({"-o"})},
        {.name = "an unknown long option",
         .script = "",
         .out = "",
         .err = "tindle: --nope: unknown option\n" + kUsage,
         .status = 2,
         .opt = with_args({"--nope"})},
    });
}

} // namespace
