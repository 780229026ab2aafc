// Output and input redirections end to end: the messages, the operand forms, which file
// wins, and what the files hold after the line, whether it ran or was rejected.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using msg::denied;
using msg::in_missing;
using msg::no_such;
using msg::out_missing;

// Checks which file a redirection touches, what is reported and which status follows, by running
// short scripts on prepared files and comparing the files afterwards. The cases fix an order:
// operands of output operators are checked first, then output files are opened from left to right,
// then inputs are walked from the left. A missing operand or an unreadable input rejects the line
// with status 2. An output that cannot be opened does not reject it, but gives status 1 when it is
// the last one.
TEST(Redir, OutputTargetsAreCreatedInOrderAndTheLastWins)
{
    // After the status come the files laid out before the run and those expected after it. Earlier
    // targets are still opened in their own mode: with f1 holding "keep", `>> f1 > f2` leaves it
    // alone, while `> f1 > f2` empties it. A redirection takes away just the operator and its
    // operand, so `echo a > f1 b > f2` runs echo with a and b.
    e2e::check_all({
        {"> creates the file", "echo hi > out\n", "", "", 0, {}, {{"out", "hi\n"}}},
        {"> empties a longer file first",
         "echo hi > out\n",
         "",
         "",
         0,
         {{"out", "old content\nsecond line\n"}},
         {{"out", "hi\n"}}},
        {">> twice appends two lines",
         "echo hi >> out\necho hi >> out\n",
         "",
         "",
         0,
         {},
         {{"out", "hi\nhi\n"}}},
        {">> keeps what was there",
         "echo hi >> out\n",
         "",
         "",
         0,
         {{"out", "0\n"}},
         {{"out", "0\nhi\n"}}},
        {"last wins: the first stays empty",
         "echo a > f1 > f2\n",
         "",
         "",
         0,
         {},
         {{"f1", ""}, {"f2", "a\n"}}},
        {"last wins: the first is emptied",
         "echo a > f1 > f2\n",
         "",
         "",
         0,
         {{"f1", "old\n"}, {"f2", "old\n"}},
         {{"f1", ""}, {"f2", "a\n"}}},
        {"last wins: an earlier >> does not truncate",
         "echo a >> f1 > f2\n",
         "",
         "",
         0,
         {{"f1", "keep\n"}},
         {{"f1", "keep\n"}, {"f2", "a\n"}}},
        {"words after a redirection stay arguments",
         "echo a > f1 b > f2\n",
         "",
         "",
         0,
         {},
         {{"f1", ""}, {"f2", "a b\n"}}},
        {"redirection first", "> f echo a\n", "", "", 0, {}, {{"f", "a\n"}}},
        {"the target gets the last command's output",
         "echo a > f | cat\n",
         "",
         "",
         0,
         {},
         {{"f", "a\n"}}},
        {"written next to the last command", "echo a | cat > f\n", "", "", 0, {}, {{"f", "a\n"}}},
        {"a program's output", "/bin/echo a b > f\n", "", "", 0, {}, {{"f", "a b\n"}}},
        {"> f alone creates the file and runs nothing", "> f\n", "", "", 0, {}, {{"f", ""}}},
        {"> f alone empties the file", "> f\n", "", "", 0, {{"f", "old\n"}}, {{"f", ""}}},
        // bash gives 0 here; the shell runs nothing and leaves the status alone.
        {"> f alone leaves the status (bash: 0)",
         "false\n> f\necho $?\n",
         "1\n",
         "",
         0,
         {},
         {{"f", ""}}},
    });
}

TEST(Redir, OutputOperandIsOneWordWithoutItsQuotesAndUnexpanded)
{
    // The last list names files that must not exist afterwards: finding "my" or "file" would mean
    // the name was split at its blank, and finding "b" that a quoted > was taken as an operator.
    // The empty quoted name still counts as an operand, so it fails at the opening with status 1
    // and not as a missing target with 2.
    e2e::check_all({
        {"single-quoted name with a blank",
         "echo a > 'my file'\n",
         "",
         "",
         0,
         {},
         {{"my file", "a\n"}},
         {},
         {},
         {"my", "file"}},
        {"double-quoted name with a blank",
         "echo a > \"my file\"\n",
         "",
         "",
         0,
         {},
         {{"my file", "a\n"}},
         {},
         {},
         {"my", "file"}},
        {"a quoted > is a name", "echo a > '>'\n", "", "", 0, {}, {{">", "a\n"}}},
        {"a quoted | is a name", "echo a > '|'\n", "", "", 0, {}, {{"|", "a\n"}}},
        {"quotes inside the word", "echo a > 'x'y\n", "", "", 0, {}, {{"xy", "a\n"}}},
        {"$HOME is the name itself", "echo a > $HOME\n", "", "", 0, {}, {{"$HOME", "a\n"}}},
        {"a quoted > inside an argument",
         "echo 'a > b' > f\n",
         "",
         "",
         0,
         {},
         {{"f", "a > b\n"}},
         {},
         {},
         {"b"}},
        {"a quoted > glued to words", "echo a'>'b\n", "a>b\n", "", 0, {}, {}, {}, {}, {"b"}},
        {"a quoted > word is an argument", "echo '>' f\n", "> f\n", "", 0, {}, {}, {}, {}, {"f"}},
        {"operators need no blanks",
         "echo a>f\necho b>>f\ncat<f\n",
         "a\nb\n",
         "",
         0,
         {},
         {{"f", "a\nb\n"}}},
        // bash says "No such file or directory"; the opening routine has one message for all.
        {"an empty quoted name (bash: No such file)", "echo a > ''\n", "", denied(""), 1},
    });
}

TEST(Redir, OutputWithoutATargetRejectsTheLine)
{
    // f1 and f must be absent although they stand before the fault, so every output operator has
    // to have its operand before the first file is opened. Where the rejected line is the last
    // one, its 2 becomes the shell's own exit status; a later echo brings that back to 0.
    e2e::check_all({
        {"> at the end", "echo a > f1 >\n", "", out_missing(">"), 2, {}, {}, {}, {}, {"f1"}},
        {"> before a pipe", "echo a > | cat\n", "", out_missing(">"), 2},
        {">> before <", "echo a >> <\n", "", out_missing(">>"), 2},
        {">> at the end", "echo a >>\n", "", out_missing(">>"), 2},
        {"only the first is reported", "echo a >> | cat >\n", "", out_missing(">>"), 2},
        {"the line does not run", "echo a > f >\n", "", out_missing(">"), 2, {}, {}, {}, {}, {"f"}},
        {"the shell goes on with status 2", "echo a >\necho $?\necho next\n", "2\nnext\n",
         out_missing(">"), 0},
        // The output stage comes first: the input redirection is never looked at.
        {"output checked before input", "cat < missing >\n", "", out_missing(">"), 2},
    });
}

TEST(Redir, OutputTargetThatCannotBeOpened)
{
    // Creating a file does not create its parent directories, so opening this path fails even for
    // writing.
    const std::string nodir = "/no/such/dir/f";
    // The last target decides. With the bad path first and g second, the message is written but
    // echo writes to g and the status is 0; the other way round g is made, stays empty and the
    // status is 1. A line of redirections alone leaves the status as it was when they succeed, but
    // a failed one sets it to 1.
    e2e::check_all({
        // A built-in still runs; its writes to the unusable output go nowhere, and the
        // failed redirection gives 1, as in other shells.
        {"missing directory", "echo a > " + nodir + "\n", "", denied(nodir), 1},
        {"a program is not started: status 1",
         "true\n/bin/echo a > " + nodir + "\necho $?\n", "1\n", denied(nodir), 0},
        {"after a failure too", "false\ntrue > " + nodir + "\necho $?\n", "1\n", denied(nodir),
         0},
        {"a built-in", "echo a > " + nodir + "\necho $?\n", "1\n", denied(nodir), 0},
        {"the last command of a pipeline", "echo a | cat > " + nodir + "\necho $?\n", "1\n",
         denied(nodir), 0},
        {"a line of redirections alone", "> " + nodir + "\necho $?\n", "1\n", denied(nodir), 0},
        {"and from a file", "cat < in > " + nodir + "\necho $?\n", "1\n", denied(nodir), 0,
         {{"in", "x\n"}}},
        {"the shell goes on", "echo a > " + nodir + "\necho next\n", "next\n", denied(nodir), 0},
        {"a directory as target",
         "echo a > d\n",
         "",
         denied("d"),
         1,
         {{"d/x", "x\n"}},
         {{"d/x", "x\n"}}},
        {"a later target takes over",
         "echo a > " + nodir + " > g\n",
         "",
         denied(nodir),
         0,
         {},
         {{"g", "a\n"}}},
        {"an earlier target is made but gets nothing",
         "echo a > g > " + nodir + "\n",
         "",
         denied(nodir),
         1,
         {},
         {{"g", ""}}},
        {"the quotes are not in the message", "echo a > '/no/such/dir/f'\n", "", denied(nodir), 1},
    });
}

TEST(Redir, InputFromFiles)
{
    // In the two-file pipeline the answer 3 is the line count of f2; feeding f1 through the pipe
    // would have given 1.
    e2e::check_all({
        {"< feeds the first command",
         "cat < in\n",
         "line one\nline two\n",
         "",
         0,
         {{"in", "line one\nline two\n"}}},
        {"redirection first", "< in cat\n", "x\n", "", 0, {{"in", "x\n"}}},
        {"the last of two wins", "cat < a < b\n", "b\n", "", 0, {{"a", "a\n"}, {"b", "b\n"}}},
        {"the first command reads the last input",
         "cat < f1 | wc -l < f2\n",
         "3\n",
         "",
         0,
         {{"f1", "1\n"}, {"f2", "1\n2\n3\n"}}},
        {"single-quoted name with a blank",
         "cat < 'my file'\n",
         "mine\n",
         "",
         0,
         {{"my file", "mine\n"}}},
        {"$HOME is the name itself", "cat < $HOME\n", "literal\n", "", 0, {{"$HOME", "literal\n"}}},
        {"both directions", "cat < in > out\n", "", "", 0, {{"in", "x\n"}}, {{"out", "x\n"}}},
    });
}

// Unlike outputs, a later good file does not make up for an earlier bad one: the walk stops at the
// first failure, reports that one alone and drops the whole line, pipeline included.
TEST(Redir, InputThatCannotBeReadRejectsTheLine)
{
    // Linux lets a directory be opened for reading and fails only at the read, so refusing one
    // before the command runs takes more than a successful open.
    e2e::check_all({
        {"missing file", "cat < missing\n", "", no_such("missing"), 2},
        {"the shell goes on and $? is 2", "cat < missing\necho $?\necho next\n", "2\nnext\n",
         no_such("missing"), 0},
        {"the message names the file without quotes", "cat < 'no file'\n", "", no_such("no file"),
         2},
        {"a directory", "cat < /tmp\n", "", denied("/tmp"), 2},
        {"a directory of the scratch dir",
         "cat < d\necho $?\n",
         "2\n",
         denied("d"),
         0,
         {{"d/x", "x\n"}}},
        {"the first of two missing", "cat < m1 < m2\n", "", no_such("m1"), 2},
        {"the second of two", "cat < a < missing\n", "", no_such("missing"), 2, {{"a", "a\n"}}},
        {"missing before a good one",
         "cat < missing < a\n",
         "",
         no_such("missing"),
         2,
         {{"a", "a\n"}}},
        {"in the second command", "echo a | cat < missing\n", "", no_such("missing"), 2},
    });
}

TEST(Redir, InputWithoutAnOperandRejectsTheLine)
{
    // The file a has to exist in the "after a good file" case, or the walk would stop there with a
    // different message. With `cat < missing <` the missing file wins, since operands are checked
    // along the way here and not all ahead of the files as for outputs.
    e2e::check_all({
        {"< at the end", "cat <\n", "", in_missing("<"), 2},
        {"< before a pipe", "cat < | wc\n", "", in_missing("<"), 2},
        {"<< before a pipe", "cat << | wc\n", "", in_missing("<<"), 2},
        {"<< at the end", "cat <<\n", "", in_missing("<<"), 2},
        {"the shell goes on with status 2", "cat < | wc\necho $?\n", "2\n", in_missing("<"), 0},
        // One walk from the left, file tests included: the first offender is the only one told.
        {"a missing file before it is told instead", "cat < missing <\n", "", no_such("missing"),
         2},
        {"after a good file", "cat < a <\n", "", in_missing("<"), 2, {{"a", "a\n"}}},
    });
}

TEST(Redir, FilesMadeBeforeARejectionStay)
{
    // Outputs are opened before any input is tested, so `cat < missing > out` creates out even
    // though it stands after the fault. Nothing is undone on rejection: contents that > emptied
    // are gone, while >> has changed nothing.
    e2e::check_all({
        {"out is created, stays empty",
         "echo a > out < missing\n",
         "",
         no_such("missing"),
         2,
         {},
         {{"out", ""}}},
        {"out is emptied",
         "echo a > out < missing\n",
         "",
         no_such("missing"),
         2,
         {{"out", "old\n"}},
         {{"out", ""}}},
        {">> leaves the file as it was",
         "echo a >> out < missing\n",
         "",
         no_such("missing"),
         2,
         {{"out", "old\n"}},
         {{"out", "old\n"}}},
        {"written after the input",
         "cat < missing > out\n",
         "",
         no_such("missing"),
         2,
         {},
         {{"out", ""}}},
        {"input without operand", "echo a > out <\n", "", in_missing("<"), 2, {}, {{"out", ""}}},
    });
}

// The lines of a document are never commands: a line rejected before its documents were
// read still reads them, and drops them (bash reads them before it finds the fault).
TEST(Redir, RejectedLineDropsItsDocuments)
{
    // If the documents were left unread, "body" and "EOF" would run as commands, adding errors of
    // their own and replacing the 2 that `echo after $?` must print. With two documents both
    // bodies have to be consumed, up to the line B. In the last case no EOF line comes, so the end
    // of input closes the document, with no further message and the status still 2.
    e2e::check_all({
        {"by the input check", "cat << EOF < missing\nbody\nEOF\necho after $?\n", "after 2\n",
         no_such("missing"), 0},
        {"by the output check", "cat << EOF >\nbody\nEOF\necho after $?\n", "after 2\n",
         "tindle: >: must be followed by an outfile\n", 0},
        {"every document of the line", "cat << A << B < missing\na\nA\nb\nB\necho after\n",
         "after\n", no_such("missing"), 0},
        {"up to the end of input", "cat << EOF < missing\nbody\n", "", no_such("missing"), 2},
    });
}

} // namespace
