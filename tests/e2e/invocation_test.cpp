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
    "usage: tindle [FILE | -c TEXT]\n"
    "  tindle          read lines from standard input (with a prompt at a\n"
    "                  terminal)\n"
    "  tindle FILE     read the lines of FILE (a first line starting with #!\n"
    "                  is skipped)\n"
    "  tindle -c TEXT  run the lines of TEXT\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

TEST(Invocation, TextGivenWithC)
{
    e2e::check_all({
        {"several lines", "", "a\nb\n", "", 0, {}, {}, {}, with_args({"-c", "echo a\necho b"})},
        {"a here-document takes its lines from the text",
         "",
         "x\ny\nafter\n",
         "",
         0,
         {},
         {},
         {},
         with_args({"-c", "cat << E\nx\ny\nE\necho after\n"})},
        {"exit 3", "", "", "", 3, {}, {}, {}, with_args({"-c", "exit 3\necho never"})},
        {"the status of the last line", "", "", "", 1, {}, {}, {}, with_args({"-c", "false"})},
        {"standard input stays free for the programs",
         "from stdin\n",
         "from stdin\n",
         "",
         0,
         {},
         {},
         {},
         with_args({"-c", "cat"})},
        {"a program reads standard input, not the text",
         "one\n",
         "got one\nafter\n",
         "",
         0,
         {},
         {},
         {},
         with_args({"-c", "sh -c 'read x; echo got $x'\necho after"})},
        {"an empty line ends the text as it ends a script",
         "",
         "a\n",
         "",
         2,
         {},
         {},
         {},
         with_args({"-c", "echo a\n\necho b"})},
        {"an empty text", "", "", "", 0, {}, {}, {}, with_args({"-c", ""})},
        {"arguments after the text are ignored",
         "",
         "a\n",
         "",
         0,
         {},
         {},
         {},
         with_args({"-c", "echo a", "x", "-y"})},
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
        {"its lines",
         "",
         "from file\n",
         "",
         0,
         {{"s", "echo from file\n"}},
         {},
         {},
         with_args({"s"})},
        {"a first #! line is skipped",
         "",
         "hi\n",
         "",
         0,
         {{"s", "#!/usr/bin/env tindle\necho hi\n"}},
         {},
         {},
         with_args({"s"})},
        {"a first line without #! runs",
         "",
         "first\n",
         "",
         0,
         {{"s", "echo first\n"}},
         {},
         {},
         with_args({"s"})},
        {"started by the kernel through its #! line",
         "/bin/chmod +x s\n./s\n",
         "via the kernel\n",
         "",
         0,
         {{"s", shebang}},
         {},
         {},
         {}},
        {"a program reads standard input, not the script",
         "from stdin\n",
         "from stdin\nafter\n",
         "",
         0,
         {{"s", "cat\necho after\n"}},
         {},
         {},
         with_args({"s"})},
        {"a here-document takes its lines from the script",
         "",
         "doc\n",
         "",
         0,
         {{"s", "cat << E\ndoc\nE\n"}},
         {},
         {},
         with_args({"s"})},
        {"the script's status", "", "", "", 4, {{"s", "exit 4\n"}}, {}, {}, with_args({"s"})},
        {"arguments after the file are ignored",
         "",
         "from file\n",
         "",
         0,
         {{"s", "echo from file\n"}},
         {},
         {},
         with_args({"s", "a", "-b"})},
        {"-- before the file",
         "",
         "from file\n",
         "",
         0,
         {{"-s", "echo from file\n"}},
         {},
         {},
         with_args({"--", "-s"})},
        {"- is standard input",
         "echo from stdin\n",
         "from stdin\n",
         "",
         0,
         {},
         {},
         {},
         with_args({"-"})},
        {"a missing file",
         "",
         "",
         "tindle: nofile: No such file or directory\n",
         127,
         {},
         {},
         {},
         with_args({"nofile"})},
        {"a directory",
         "",
         "",
         "tindle: d: Is a directory\n",
         126,
         {{"d/keep", ""}},
         {},
         {},
         with_args({"d"})},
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
         "tindle: -x: unknown option\n" + kUsage,
         2,
         {},
         {},
         {},
         with_args({"-x"})},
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
