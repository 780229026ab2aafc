// The shell as the programs that start shells use it: vim's filters send a line wrapped in
// parentheses, make runs each recipe line with -c (-ec under .POSIX) and stops on a failure.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using e2e::Case;
using e2e::Options;

// Entries are written NAME=value; the other options keep their defaults.
Options with_env(std::vector<std::string> env)
{
    Options opt;
    opt.env = std::move(env);
    return opt;
}

// The make scripts expand this in SHELL=$TINDLE, so the shell under test also runs the recipes.
// The std::string on the left lets + join text.
const std::string kShellVar = std::string("TINDLE=") + TINDLE_BIN;

TEST(Groups, RunThePipelineInsideWithTheLinesRedirections)
{
    // The order b, a, c differs from both results, so input passed through unsorted cannot match:
    // sort gives a, b, c and sort -r gives c, b, a.
    const std::map<std::string, std::string> in = {{"in", "b\na\nc\n"}};
    // A line has one input and one output, and the last redirection wins even across parentheses.
    // With ((sort) > x) < in > y, x is created but stays empty and the sorted lines go to y. The
    // misplaced pipe in ( | sort) gives status 2 and ends the script before echo never.
    e2e::check_all({
        {.name = "(cmd)", .script = "(echo hi)\n", .out = "hi\n", .err = "", .status = 0},
        {.name = "(cmd) > tmp, as vim's :r !cmd sends it",
         .script = "(echo hi) > tmp\n",
         .out = "",
         .err = "",
         .status = 0,
         .after = {{"tmp", "hi\n"}}},
        {.name = "(cmd) < in > out, as vim's :%!cmd sends it",
         .script = "(sort -r) < in > out\n",
         .out = "",
         .err = "",
         .status = 0,
         .before = in,
         .after = {{"in", "b\na\nc\n"}, {"out", "c\nb\na\n"}}},
        {.name = "glued", .script = "(sort)<in>out\n", .out = "", .err = "", .status = 0,
         .before = in, .after = {{"in", "b\na\nc\n"}, {"out", "a\nb\nc\n"}}},
        {.name = "a pipeline inside",
         .script = "( sort | head -n 2 ) < in\n",
         .out = "a\nb\n",
         .err = "",
         .status = 0,
         .before = in},
        {.name = "blanks before and after",
         .script = "  ( echo a )  \n",
         .out = "a\n",
         .err = "",
         .status = 0},
        {.name = "the line keeps one input: the last anywhere",
         .script = "(cat < in) < other\n",
         .out = "other\n",
         .err = "",
         .status = 0,
         .before = {{"in", "in\n"}, {"other", "other\n"}}},
        {.name = "a here-document, and the line after it",
         .script = "(cat) << E\ndoc\nE\necho after\n",
         .out = "doc\nafter\n",
         .err = "",
         .status = 0},
        {.name = "groups in a group",
         .script = "((sort) > x) < in > y\n",
         .out = "",
         .err = "",
         .status = 0,
         .before = in,
         .after = {{"in", "b\na\nc\n"}, {"x", ""}, {"y", "a\nb\nc\n"}}},
        {.name = "quoted parentheses inside",
         .script = "(echo ')' \"(\")\n",
         .out = ") (\n",
         .err = "",
         .status = 0},
        {.name = "an operator inside checks as usual",
         .script = "( | sort)\necho never\n",
         .out = "",
         .err = "tindle: Pipe must be followed and preced by a command or redirection\n",
         .status = 2},
    });
}

TEST(Groups, RunInAChildCopyOfTheShell)
{
    // cd and export act on the group's copy even on the left of a pipe, so pwd prints / and env
    // lists A=1. The next line then prints the starting directory, written @D, and an empty A.
    // Where a script ends in echo $?, status 0 is echo's own and the group's status is in the
    // output.
    e2e::check_all(e2e::naming_the_dir({
        {.name = "cd inside stays inside",
         .script = "(cd / | pwd)\npwd\n",
         .out = "/\n@D\n",
         .err = "",
         .status = 0},
        {.name = "export inside stays inside",
         .script = "(export A=1 | env | grep ^A=)\necho A=$A\n",
         .out = "A=1\nA=\n",
         .err = "",
         .status = 0},
        {.name = "exit ends the group, not the shell",
         .script = "(exit 3)\necho $?\n",
         .out = "3\n",
         .err = "",
         .status = 0},
        {.name = "the group's status", .script = "(false)\n", .out = "", .err = "", .status = 1},
        {.name = "a command not found", .script = "(nosuch)\n", .out = "",
         .err = "nosuch: command not found\n", .status = 127},
        {.name = "an output that cannot be opened",
         .script = "(echo hi) > /no/such/dir/f\necho $?\n",
         .out = "1\n",
         .err = "tindle: /no/such/dir/f: Permission denied\n",
         .status = 0},
        {.name = "$? inside is the shell's last status",
         .script = "false\n(echo $?)\n",
         .out = "1\n",
         .err = "",
         .status = 0},
        {.name = "the program reads the line after, as without the parentheses",
         .script = "(sh -c 'read x; echo $x')\nfrom input\necho after\n",
         .out = "from input\nafter\n",
         .err = "",
         .status = 0,
         .opt = [] {
             // Input read too far from a pipe cannot be put back, so the shell must leave the
             // second line unread when it starts the group. The read inside then takes it as data,
             // and it is not run as a command.
             Options o;
             o.stdin_pipe = true;
             return o;
         }()},
    }));
}

// Only lines that failed before change: a '(' that opens no group is an ordinary character.
TEST(Groups, AParenthesisThatOpensNoGroupStaysOrdinary)
{
    // The first word is looked up with its parenthesis, hence the 127. Before | cat the same
    // message appears, but the status is 0 because the last command of the pipeline decides it.
    e2e::check_all({
        {.name = "a word after the group", .script = "(echo a) b\n", .out = "",
         .err = "(echo: command not found\n", .status = 127},
        {.name = "a pipe after the group", .script = "(echo a) | cat\n", .out = "",
         .err = "(echo: command not found\n", .status = 0},
        {.name = "nothing inside", .script = "()\n", .out = "", .err = "(): command not found\n",
         .status = 127},
        {.name = "not closed", .script = "(echo a\n", .out = "",
         .err = "(echo: command not found\n", .status = 127},
        {.name = "quoted", .script = "'(echo' a)\n", .out = "",
         .err = "(echo: command not found\n", .status = 127},
        {.name = "inside a word", .script = "echo (a)\n", .out = "(a)\n", .err = "", .status = 0},
    });
}

TEST(Clients, MakeRunsRecipesAndStopsAtAFailure)
{
    const std::string posix = ".POSIX:\nall:\n\techo one\n\tfalse\n\techo never\n";
    const std::string configure = "all:\n\t./configure\n\techo never\n";
    // make ignores SHELL from the environment, so it is set on the command line. With -s the
    // recipe lines are not printed; make's status 2 shows in the output, while the script ends
    // with echo's 0.
    e2e::check_all({
        {.name = ".POSIX: make passes -ec",
         .script = "make -s -f mk SHELL=$TINDLE\necho make $?\n",
         .out = "one\nmake 2\n",
         .err = "make: *** [mk:4: all] Error 1\n",
         .status = 0,
         .before = {{"mk", posix}},
         .opt = with_env({kShellVar})},
        {.name = "a missing ./configure stops make",
         .script = "make -s -f mk SHELL=$TINDLE\necho make $?\n",
         .out = "make 2\n",
         .err = "tindle: ./configure: No such file or directory\nmake: *** [mk:2: all] Error 127\n",
         .status = 0,
         .before = {{"mk", configure}},
         .opt = with_env({kShellVar})},
    });
}

TEST(Clients, VimFiltersThroughTheShell)
{
    if (access("/usr/bin/vim", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/vim (make test installs it)";
    // No vimrc or viminfo is read, and -es runs without a screen, so results are checked through
    // the file out.
    const std::string vim = "vim -u NONE -N -i NONE -es ";
    // vim takes its shell from SHELL. Single quotes keep $r from being expanded before vim sees
    // it; there $ is the last line, so hello lands after a. Writing to out leaves the buffer
    // modified, hence q! to quit without touching in.
    e2e::check_all({
        {.name = ":%!sort -r",
         .script = vim + "-c '%!sort -r' -c 'w! out' -c 'q!' in\necho vim $?\n",
         .out = "vim 0\n",
         .err = "",
         .status = 0,
         .before = {{"in", "b\na\nc\n"}},
         .after = {{"in", "b\na\nc\n"}, {"out", "c\nb\na\n"}},
         .opt = with_env({std::string("SHELL=") + TINDLE_BIN})},
        {.name = ":r !cmd",
         .script = vim + "-c '$r !echo hello' -c 'w! out' -c 'q!' in\necho vim $?\n",
         .out = "vim 0\n",
         .err = "",
         .status = 0,
         .before = {{"in", "a\n"}},
         .after = {{"in", "a\n"}, {"out", "a\nhello\n"}},
         .opt = with_env({std::string("SHELL=") + TINDLE_BIN})},
    });
}

} // namespace
