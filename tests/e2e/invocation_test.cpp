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
        {"a + option is no option: it names a file",
         "",
         "",
         "tindle: +e: No such file or directory\n",
         127,
         {},
         {},
         {},
         with_args({"+e"})},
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

Options started(std::vector<std::string> args, std::string argv0 = "")
{
    Options opt = with_args(std::move(args));
    opt.argv0 = std::move(argv0);
    return opt;
}

// The options that programs starting a shell pass: script -i, make -ec, tmux and login "-tindle".
TEST(Invocation, OptionsAloneAndInClusters)
{
    const std::string failing = "echo a\nfalse\necho b\n";
    e2e::check_all({
        {"-e ends after the first failing line, with its status", failing, "a\n", "", 1, {}, {},
         {}, with_args({"-e"})},
        {"-o errexit is -e", failing, "a\n", "", 1, {}, {}, {}, with_args({"-o", "errexit"})},
        {"-ec, as make passes under .POSIX", "", "a\n", "", 1, {}, {}, {},
         with_args({"-ec", "echo a\nfalse\necho b"})},
        {"-ce is the same", "", "a\n", "", 1, {}, {}, {}, with_args({"-ce", "echo a\nfalse\necho b"})},
        {"-e -c apart", "", "a\n", "", 1, {}, {}, {}, with_args({"-e", "-c", "echo a\nfalse\necho b"})},
        {"-e: a command not found", "nosuch\necho b\n", "", "nosuch: command not found\n", 127, {},
         {}, {}, with_args({"-e"})},
        {"-e: a missing path", "./configure\necho b\n", "",
         "tindle: ./configure: No such file or directory\n", 127, {}, {}, {}, with_args({"-e"})},
        {"-e: a line rejected by a redirection check", "cat < missing\necho b\n", "",
         "tindle: missing: No such file or directory\n", 2, {}, {}, {}, with_args({"-e"})},
        {"-e: an output that cannot be opened", "echo a > /no/such/dir/f\necho b\n", "",
         "tindle: /no/such/dir/f: Permission denied\n", 1, {}, {}, {}, with_args({"-e"})},
        {"-e: only the last command of a pipeline counts", "false | true\necho b\n", "b\n", "",
         0, {}, {}, {}, with_args({"-e"})},
        {"-e: a script that does not fail runs to its end", "echo a\ntrue\necho b\n", "a\nb\n",
         "", 0, {}, {}, {}, with_args({"-e"})},
        {"-e with a FILE", "", "a\n", "", 1, {{"s", failing}}, {}, {}, with_args({"-e", "s"})},
        {"-x writes the words after + before each command",
         "echo a 'b c' \"\" | cat > f\nexport X=1\n$X\n",
         "",
         "+ echo a 'b c' ''\n+ cat\n+ export X=1\n+ 1\n1: command not found\n",
         127,
         {},
         {{"f", "a b c \n"}},
         {},
         with_args({"-x"})},
        {"-x quotes as bash does",
         "echo \"it's\" '$H' a=b '~' x~ '#x' x# '|' tab\tx\n",
         "it's $H a=b ~ x~ #x x# | tab\tx\n",
         "+ echo 'it'\\''s' '$H' a=b '~' x~ '#x' x# '|' 'tab\tx'\n",
         0,
         {},
         {},
         {},
         with_args({"-x"})},
        {"-x writes control bytes as $'...' escapes",
         "",
         "",
         "+ true $'a\\Eb\\001c\\r'\n",
         0,
         {},
         {},
         {},
         with_args({"-xc", "true 'a\x1b" "b\x01" "c\r'"})},
        {"-x: a command with no words writes nothing", "> f\n", "", "", 0, {}, {{"f", ""}}, {},
         with_args({"-x"})},
        {"-o xtrace is -x", "true\n", "", "+ true\n", 0, {}, {}, {}, with_args({"-o", "xtrace"})},
        {"-ex: the trace, then the end", failing, "a\n", "+ echo a\n+ false\n", 1, {}, {}, {},
         with_args({"-ex"})},
        {"-v writes each line as it is read, documents too",
         "echo a\ncat << E\ndoc\nE\n",
         "a\ndoc\n",
         "echo a\ncat << E\ndoc\nE\n",
         0,
         {},
         {},
         {},
         with_args({"-v"})},
        {"-o verbose is -v", "true\n", "", "true\n", 0, {}, {}, {}, with_args({"-o", "verbose"})},
        {"-vx: the line, then the command", "echo a\n", "a\n", "echo a\n+ echo a\n", 0, {}, {},
         {}, with_args({"-vx"})},
        {"-s reads standard input; what follows is ignored", "echo from stdin\n",
         "from stdin\n", "", 0, {{"s", "echo from file\n"}}, {}, {}, with_args({"-s", "s"})},
        {"-l: a login shell reads no file", "echo a\n", "a\n", "", 0, {}, {}, {},
         with_args({"-l"})},
        {"--login", "echo a\n", "a\n", "", 0, {}, {}, {}, with_args({"--login"})},
        {"-lc", "", "a\n", "", 0, {}, {}, {}, with_args({"-lc", "echo a"})},
        {"started as -tindle, as login and tmux start it", "echo a\n", "a\n", "", 0, {}, {}, {},
         started({}, "-tindle")},
        {"-ic runs the text", "", "a\n", "", 0, {}, {}, {}, with_args({"-ic", "echo a"})},
    });
}

// bash shows its prompts on standard error when -i is given without a terminal: so does tindle.
TEST(Invocation, InteractiveWithoutATerminalPromptsOnStandardError)
{
    e2e::check_all(e2e::naming_the_dir({
        {"the prompt before each line, and before each document line",
         "echo a\ncat << E\ndoc\nE\n",
         "a\ndoc\n",
         "@D$ @D$ > > @D$ ",
         0,
         {},
         {},
         {},
         with_args({"-i"})},
        {"the prompt follows cd", "cd /\n", "", "@D$ /$ ", 0, {}, {}, {}, with_args({"-i"})},
        {"-i with a text: no prompt", "", "a\n", "", 0, {}, {}, {}, with_args({"-ic", "echo a"})},
        {"-i with a FILE: no prompt", "", "a\n", "", 0, {{"s", "echo a\n"}}, {}, {},
         with_args({"-i", "s"})},
    }));
}

} // namespace
