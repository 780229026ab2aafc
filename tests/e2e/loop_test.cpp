// The read loop on standard input that is not a terminal: no prompt, no echo, a line at a
// time, and the shell's exit status.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace
{

using msg::kPipe;
using msg::kQuote;

// Feeds whole scripts to the shell and states how it moves from one line to the next and with
// which status it ends. A line that fails while running, through an unknown command or a rejected
// redirection, only sets the status that $? shows on the next line. A blank line, a syntax error
// or exit ends the loop at once; otherwise the end of input does, with the last line's status. The
// variant build differs in one point: a rejected redirection ends it too.
TEST(Loop, RunsLinesWithoutPromptOrEcho)
{
    e2e::check_all({
        {"one line", "echo x\n", "x\n", "", 0},
        {"lines run in order", "echo a\necho b\necho c\n", "a\nb\nc\n", "", 0},
        {"a program", "/bin/echo hi\n", "hi\n", "", 0},
        {"last line without a line end still runs", "echo a\necho x", "a\nx\n", "", 0},
        {"a final line end makes no empty line", "echo a\n", "a\n", "", 0},
    });
}

TEST(Loop, EndOfInputEndsWithTheLastStatus)
{
    // With no line run, the status keeps its starting value 0. Each later line replaces it, so
    // false then true ends with 0.
    e2e::check_all({
        {"empty input: status 0 at start", "", "", "", 0},
        {"false then end of input", "false\n", "", "", 1},
        {"false without a line end", "false", "", "", 1},
        {"the last line's status, not the worst", "false\ntrue\n", "", "", 0},
        {"command not found", "nosuchcmd\n", "", "nosuchcmd: command not found\n", 127},
        {"a rejected redirection leaves 2 and the shell goes on", "cat < missing\n", "",
         "tindle: missing: No such file or directory\n", 2},
    });
}

TEST(Loop, ExitEndsTheShell)
{
    // The `echo no` lines are there to be seen: if the loop went on after exit, "no" would appear
    // in the output.
    e2e::check_all({
        {"exit 3", "exit 3\n", "", "", 3},
        {"nothing after exit is read", "exit 3\necho no\n", "", "", 3},
        {"exit after output", "echo a\nexit 4\necho no\n", "a\n", "", 4},
    });
}

TEST(Loop, EmptyOrBlankLineEndsTheShellSilently)
{
    // The blank line sets status 2 itself, even after a success or after the 1 of false.
    e2e::check_all({
        {"empty line", "\n", "", "", 2},
        {"empty line stops the script", "echo a\n\necho b\n", "a\n", "", 2},
        {"line of spaces", "   \necho b\n", "", "", 2},
        {"spaces without a line end", "  ", "", "", 2},
        {"status 2 replaces the previous one", "false\n \n", "", "", 2},
        // Only the space is a blank: the tab is a command name like any other.
        {"a line of only a tab is not blank", "\t\necho after\n", "after\n",
         "\t: command not found\n", 0},
        {"a tab line's status", "\t\n", "", "\t: command not found\n", 127},
    });
}

TEST(Loop, SyntaxErrorsEndTheShellWithStatus2)
{
    // A quote must close on its own line; it does not run on into the next, so `echo b` is neither
    // joined to the text nor run. A line with two faults, such as `| 'a`, gives the quote message
    // alone.
    e2e::check_all({
        {"unclosed single quote", "echo 'a\necho b\n", "", kQuote, 2},
        {"unclosed double quote", "echo \"a\necho b\n", "", kQuote, 2},
        {"the quote message comes first", "| 'a\n", "", kQuote, 2},
        {"earlier lines have run", "echo a\necho 'b\n", "a\n", kQuote, 2},
        {"pipe at the start", "| cat\necho b\n", "", kPipe, 2},
        {"pipe at the end", "echo a |\necho b\n", "", kPipe, 2},
        {"pipe followed by blanks", "ls |   \n", "", kPipe, 2},
        {"two pipes with a blank between", "cat | | wc\n", "", kPipe, 2},
        {"doubled pipe", "cat || wc\n", "", kPipe, 2},
        {"status 2 after a failed command", "false\n| x\n", "", kPipe, 2},
        {"three >", "echo a >>> f\necho b\n", "", "tindle: too many > in a row\n", 2},
        {"four <", "cat <<<<f\n", "", "tindle: too many < in a row\n", 2},
    });
}

TEST(Loop, RejectedRunMakesNoFile)
{
    // The empty braces fill the places of the files before, the files after, the environment and
    // the options, to reach the last list: files that must not exist afterwards. The run has to be
    // refused before f is opened.
    e2e::check({"three >",
                "echo a >>> f\n",
                "",
                "tindle: too many > in a row\n",
                2,
                {},
                {},
                {},
                {},
                {"f"}});
}

TEST(Loop, StatusVariable)
{
    // `true | echo $?` after false prints 1, as the pipeline's own commands do not count yet. The
    // rejected redirections leave 2 for the next line to print, and that echo brings the shell's
    // final status back to 0.
    e2e::check_all({
        {"0 at start", "echo $?\n", "0\n", "", 0},
        {"the previous line's status", "false\necho $?\n", "1\n", "", 0},
        {"refreshed for every line", "false\necho $?\necho $?\n", "1\n0\n", "", 0},
        {"command not found", "nosuchcmd\necho $?\n", "127\n", "nosuchcmd: command not found\n", 0},
        {"within a pipeline, the previous line's status", "false\ntrue | echo $?\n", "1\n", "", 0},
        {"after a rejected input redirection", "cat < missing\necho $?\n", "2\n",
         "tindle: missing: No such file or directory\n", 0},
        {"after a rejected output redirection", "echo a >\necho $?\n", "2\n",
         "tindle: >: must be followed by an outfile\n", 0},
    });
}

// The variant build ends the shell where the standard one drops the line.
TEST(Loop, VariantEndsOnARejectedRedirection)
{
    // The last argument picks the other program. The same scripts print 2 and end with 0 in the
    // standard build; here `echo $?` must not run, so the output is empty and the status is 2.
    e2e::check_all(
        {
            {"input", "cat < missing\necho $?\n", "",
             "tindle: missing: No such file or directory\ntindle: <: must be followed by an "
             "infile\n",
             2},
            {"output", "echo a >\necho $?\n", "", "tindle: >: must be followed by an outfile\n", 2},
        },
        TINDLE_VARIANT_BIN);
}

// Whatever follows a line belongs to the program that line starts, whether the shell
// could seek back on its input or not.
TEST(Loop, NothingIsConsumedPastTheLineBeforeItRuns)
{
    // The cat that a line starts shares the shell's standard input. On a pipe, bytes read too far
    // cannot be put back, so a shell that read past the line end before starting cat would swallow
    // "rest" and the row would lose it.
    e2e::check_all(e2e::on_file_and_pipe({
        {"one line for cat", "cat\nrest\n", "rest\n", "", 0},
        {"two lines for cat", "cat\nrest one\nrest two\n", "rest one\nrest two\n", "", 0},
        {"after a first line", "echo a\ncat\nrest\n", "a\nrest\n", "", 0},
        {"no final line end", "cat\nrest", "rest", "", 0},
    }));
}

} // namespace
