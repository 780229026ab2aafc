// The seven built-in commands run from typed lines: what they write, where, and the status
// they leave.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Each row holds a name, the typed script, the expected standard output, standard error and exit
// status; files before, files after and environment entries may follow. The rows fix what counts
// as an option: an argument made of '-' and 'n' alone. One with an 'n' drops the line end and ends
// the search for options, so `-nnn -n hi` writes `-n hi`, while `-` or `--` is swallowed and the
// line end stays.
TEST(Echo, OptionsAndLineEnd)
{
    e2e::check_all({
        {"no argument", "echo\n", "\n", "", 0},
        {"-n alone", "echo -n\n", "", "", 0},
        {"-n hi", "echo -n hi\n", "hi", "", 0},
        // Once an option with an 'n' is met, every later argument is text.
        {"-nnn -n hi: the second -n is text (differs from bash)", "echo -nnn -n hi\n", "-n hi", "",
         0},
        {"-n-n is an option (differs from bash)", "echo -n-n hi\n", "hi", "", 0},
        {"-nx is text", "echo -nx hi\n", "-nx hi\n", "", 0},
        {"- is an option without n (differs from bash)", "echo - hi\n", "hi\n", "", 0},
        {"-- is an option without n (differs from bash)", "echo -- hi\n", "hi\n", "", 0},
        {"-n -n: the second is text (differs from bash)", "echo -n -n\n", "-n", "", 0},
        {"-n then -", "echo -n -\n", "-", "", 0},
        {"-n then text then -n", "echo -n a -n\n", "a -n", "", 0},
        {"a quoted -n is an option", "echo '-n' hi\n", "hi", "", 0},
        {"-e is text (differs from bash)", "echo -e hi\n", "-e hi\n", "", 0},
        {"arguments in order with one blank", "echo a b  c\n", "a b c\n", "", 0},
    });
}

// The search for options goes on past ordinary text until an 'n' turns up. The blank after a text
// is written as soon as another argument follows, so `echo hi -n` gives `hi ` and `echo a -` gives
// `a ` with a line end. In `'' -n hi` the empty text writes nothing, and no blank either.
TEST(Echo, OptionsAnywhereUntilTheFirstN)
{
    e2e::check_all({
        // An option after text still drops the line end; the blank before it stays.
        {"hi -n: trailing blank, no line end (differs from bash)", "echo hi -n\n", "hi ", "", 0},
        {"a - after text keeps the blank (differs from bash)", "echo a -\n", "a \n", "", 0},
        {"n alone is an option (differs from bash)", "echo n\n", "", "", 0},
        {"nn hi (differs from bash)", "echo nn hi\n", "hi", "", 0},
        {"text then n (differs from bash)", "echo yes n\n", "yes ", "", 0},
        {"'' then -n then text (differs from bash)", "echo '' -n hi\n", "hi", "", 0},
    });
}

// Leading blanks and tabs are skipped before an argument is judged or written, so `' -n'` still
// counts as an option. Trailing ones stay: `'hi  ' x` gives the argument's two blanks plus the
// separating one, three in all.
TEST(Echo, EmptyAndBlankArguments)
{
    e2e::check_all({
        {"an empty argument is dropped with no blank of its own (differs from bash)",
         "echo a '' b\n", "a b\n", "", 0},
        {"leading blanks of an argument are not written (differs from bash)", "echo '  hi'\n",
         "hi\n", "", 0},
        {"a leading tab of an argument is not written (differs from bash)", "echo '\thi'\n", "hi\n",
         "", 0},
        {"trailing blanks of an argument are written", "echo 'hi  ' x\n", "hi   x\n", "", 0},
        {"a blank-led -n is an option (differs from bash)", "echo ' -n' hi\n", "hi", "", 0},
        {"an unset variable alone", "echo $NOPE\n", "\n", "", 0},
        {"only blanks (differs from bash)", "echo '   '\n", "\n", "", 0},
    });
}

// The count of 3 is 'h', 'i' and the blank left before the swallowed -n, with no line end. In the
// file row nothing may reach standard output, and the content of f is compared instead.
TEST(Echo, WritesToTheCommandsOutput)
{
    e2e::check_all({
        {"to a file", "echo -n hi > f\n", "", "", 0, {}, {{"f", "hi"}}},
        {"into a pipe", "echo -n hi | cat\n", "hi", "", 0},
        {"into a program that counts (differs from bash)", "echo hi -n | wc -c\n", "3\n", "", 0},
    });
}

// @D in an expected text stands for the directory the shell starts in; naming_the_dir() lets the
// rows use it in output and in file contents alike.
TEST(Pwd, WritesTheWorkingDirectory)
{
    e2e::check_all(e2e::naming_the_dir({
        {"pwd", "pwd\n", "@D\n", "", 0},
        {"an argument is ignored", "pwd anything at all\n", "@D\n", "", 0},
        {"to a file, nothing on the terminal", "pwd > f\n", "", "", 0, {}, {{"f", "@D\n"}}},
        {"into a pipe", "pwd | cat\n", "@D\n", "", 0},
    }));
}

// @P is the parent of @D. A `.keep` entry is there for the sake of its directory: with `sub/.keep`
// among the files before, `sub` exists when the script runs. The /bin/pwd row shows that a started
// program inherits the move, and `false` comes first in the status row so that the 0 printed must
// be cd's own.
TEST(Cd, Forms)
{
    // PWD=/nowhere is a value cd could not have written itself, so finding it unchanged after `cd
    // /` proves that the variable was left alone.
    e2e::check_all(e2e::naming_the_dir({
        {"cd / then pwd", "cd /\npwd\n", "/\n", "", 0},
        {"cd ..", "cd ..\npwd\n", "@P\n", "", 0},
        {"cd .", "cd .\npwd\n", "@D\n", "", 0},
        {"cd sub", "cd sub\npwd\n", "@D/sub\n", "", 0, {{"sub/.keep", ""}}},
        {"cd ./sub", "cd ./sub\npwd\n", "@D/sub\n", "", 0, {{"sub/.keep", ""}}},
        {"cd sub/deeper",
         "cd sub/deeper\npwd\n",
         "@D/sub/deeper\n",
         "",
         0,
         {{"sub/deeper/.keep", ""}}},
        {"cd ../name",
         "cd sub\ncd ../other\npwd\n",
         "@D/other\n",
         "",
         0,
         {{"sub/.keep", ""}, {"other/.keep", ""}}},
        {"a program runs in the new directory",
         "cd sub\n/bin/pwd\n",
         "@D/sub\n",
         "",
         0,
         {{"sub/.keep", ""}}},
        {"status 0", "false\ncd /\necho $?\n", "0\n", "", 0},
        // No variable is touched.
        {"PWD stays as it was (differs from bash)",
         "cd /\necho $PWD\n",
         "/nowhere\n",
         "",
         0,
         {},
         {},
         {"PWD=/nowhere"}},
        {"cd into a file (message has no line end)",
         "cd f\necho $?\npwd\n",
         "1\n@D\n",
         "No suck file or directory",
         0,
         {{"f", ""}}},
    }));
}

// A refused cd leaves the directory as it was and sets status 1. The rows see that status in two
// ways: `echo $?` prints 1 and the shell then ends with echo's own 0, while a script whose last
// line is the refused cd ends with 1. In `cd missing > f` the file is still made, and it stays
// empty because the message goes to standard error.
TEST(Cd, Refusals)
{
    e2e::check_all(e2e::naming_the_dir({
        {"cd '': the typo'd message, no line end (differs from bash)", "cd ''\necho $?\n", "1\n",
         "No suck file or directory", 0},
        {"a missing directory", "cd missing\npwd\n", "@D\n", "No suck file or directory", 0},
        {"a missing absolute path", "cd /no/such/dir\necho $?\n", "1\n",
         "No suck file or directory", 0},
        {"two arguments: the directory stays",
         "cd a b\necho $?\npwd\n",
         "1\n@D\n",
         "cd: too many argument",
         0,
         {{"a/.keep", ""}, {"b/.keep", ""}}},
        {"the message goes to standard error even when redirected",
         "cd missing > f\n",
         "",
         "No suck file or directory",
         1,
         {},
         {{"f", ""}}},
        {"the last line's status", "cd missing\n", "", "No suck file or directory", 1},
    }));
}

// HOME is looked up when cd runs, so an export or unset on an earlier line counts. An empty HOME
// is treated like an absent one, whereas a HOME that names no directory gets the same message as a
// missing path. The first row relies on HOME being the starting directory when the row does not
// set it.
TEST(Cd, WithoutArgumentGoesHome)
{
    e2e::check_all(e2e::naming_the_dir({
        {"to HOME", "cd /\ncd\npwd\n", "@D\n", "", 0},
        {"HOME from the environment", "cd\npwd\n", "/usr/bin\n", "", 0, {}, {}, {"HOME=/usr/bin"}},
        {"HOME as changed by export", "export HOME=/\ncd\npwd\n", "/\n", "", 0},
        {"HOME unset", "unset HOME\ncd\necho $?\npwd\n", "1\n@D\n", "cd: HOME not set", 0},
        {"HOME unset, last line", "unset HOME\ncd\n", "", "cd: HOME not set", 1},
        {"HOME empty (differs from bash)", "export HOME=\ncd\necho $?\n", "1\n", "cd: HOME not set",
         0},
        {"HOME names no directory",
         "cd\necho $?\n",
         "1\n",
         "No suck file or directory",
         0,
         {},
         {},
         {"HOME=/no/such/dir"}},
    }));
}

// started_with({}, ...) leaves the shell with the row's own entries alone, so the whole listing
// can be compared. By byte value 'B' (0x42) comes before '_' (0x5f), which puts AB before A_, and
// capitals come before 'b'. These environments hold no PATH, hence /bin/cat by its path in the
// pipe row.
TEST(Env, SortedKeyValueLines)
{
    // Sorted by key, where bash's env keeps the order it was given.
    e2e::check_all(e2e::started_with(
        {},
        {
            // Keys compare byte by byte; a key that is a prefix of another comes first.
            {"sorted by key",
             "env\n",
             "A=1\nAB=2\nA_=3\nB=4\nb=5\n",
             "",
             0,
             {},
             {},
             {"b=5", "A_=3", "B=4", "AB=2", "A=1"}},
            {"a value may hold '=' and blanks", "env\n", "K=a=b c\n", "", 0, {}, {}, {"K=a=b c"}},
            {"an entry without '=' is skipped", "env\n", "A=1\n", "", 0, {}, {}, {"NOEQ", "A=1"}},
            {"an argument is ignored (differs from bash)",
             "env -i foo\n",
             "A=1\n",
             "",
             0,
             {},
             {},
             {"A=1"}},
            {"export NAME shows NAME= in its place (differs from bash)",
             "export M\nenv\n",
             "A=1\nM=\nZ=2\n",
             "",
             0,
             {},
             {},
             {"Z=2", "A=1"}},
            {"export adds in sorted order",
             "export C=3 A=1\nenv\n",
             "A=1\nB=2\nC=3\n",
             "",
             0,
             {},
             {},
             {"B=2"}},
            {"unset removes", "unset B\nenv\n", "A=1\nC=3\n", "", 0, {}, {}, {"A=1", "B=2", "C=3"}},
            {"into a pipe", "env | /bin/cat\n", "A=1\n", "", 0, {}, {}, {"A=1"}},
            {"empty environment", "env\n", "", "", 0},
        }));
}

// The listing uses the same key order as env and writes an empty value as a pair of quotes. Since
// quotes inside a value are copied as they are, `say "hi"` ends in two of them. An empty
// environment prints nothing and still leaves status 0.
TEST(Export, Listing)
{
    e2e::check_all(e2e::started_with(
        {},
        {
            {"declare -x lines in key order",
             "export\n",
             "declare -x A=\"1\"\ndeclare -x B=\"\"\n",
             "",
             0,
             {},
             {},
             {"B=", "A=1"}},
            {"quotes in a value are not escaped (differs from bash)",
             "export\n",
             "declare -x Q=\"say \"hi\"\"\n",
             "",
             0,
             {},
             {},
             {"Q=say \"hi\""}},
            {"export NAME lists NAME with an empty value (differs from bash)", "export A\nexport\n",
             "declare -x A=\"\"\n", "", 0},
            {"into a pipe", "export | /bin/cat\n", "declare -x A=\"1\"\n", "", 0, {}, {}, {"A=1"}},
            {"empty environment writes nothing", "export\necho $?\n", "0\n", "", 0},
            // An empty argument passes the name test and makes an entry with an empty key.
            {"an empty key sorts first (differs from bash)",
             "export ''\nexport\n",
             "declare -x =\"\"\ndeclare -x B=\"1\"\n",
             "",
             0,
             {},
             {},
             {"B=1"}},
        }));
}

// With its line end this is 43 bytes, the count the pipe row expects from wc. Rows that append
// more text wrap it in std::string first, because + cannot join two C strings.
const char *const kExport1A = "bash: export: `1A': not a valid identifier\n";
// There is no line end here, so the next command's output follows directly: the row that goes on
// with `echo $?` expects `identifier1`.
const char *const kUnset1A = "bash: unset: `1A': not a valid identifier";

// Variables are replaced with the values they had before the line ran, so `export A=1 | echo x$A`
// writes a bare `x` and the next line prints 1. Even inside a pipeline export acts on the shell
// itself. Rows that start with an `old` value show it being replaced or emptied, not merely a new
// entry being made.
TEST(Export, SetsVariables)
{
    e2e::check_all({
        {"two at once", "export A=1 B=2\necho $A $B $?\n", "1 2 0\n", "", 0},
        {"the value runs past a second '='", "export A=b=c\necho $A\n", "b=c\n", "", 0},
        {"an empty value", "export A=\necho \"x$A\"\n", "x\n", "", 0, {}, {}, {"A=old"}},
        {"NAME alone empties an existing value (differs from bash)",
         "export X\necho x$X\n",
         "x\n",
         "",
         0,
         {},
         {},
         {"X=old"}},
        {"replaces a value", "export X=new\necho $X\n", "new\n", "", 0, {}, {}, {"X=old"}},
        {"underscore names (differs from bash, where $_ is special)",
         "export _=1 a_1=x\necho $_ $a_1\n", "1 x\n", "", 0},
        {"a value with blanks from quotes", "export A='x  y'\necho \"$A\"\n", "x  y\n", "", 0},
        {"in a pipeline it still changes the shell (differs from bash)",
         "export A=1 | cat\necho $A\n", "1\n", "", 0},
        {"in the middle of a line, seen by the next line only (differs from bash)",
         "export A=1 | echo x$A\necho $A\n", "x\n1\n", "", 0},
    });
}

// A bad name costs its own argument alone: C=2 is still set after A-B=1 is refused. The message
// quotes the part before '=', except for `=5`, where that part is empty and the whole argument is
// shown. In the last row grep -c finds no match, prints 0 and ends with 1, which becomes the
// shell's status.
TEST(Export, IdentifierMessagesOnTheCommandsOutput)
{
    // The messages go to the command's output, where bash writes them to standard error.
    e2e::check_all({
        {"a name led by a digit", "export 1A=5\necho $?\n", std::string(kExport1A) + "1\n", "", 0},
        {"a name without '='", "export 1A\n", kExport1A, "", 1},
        {"an empty name: the whole argument", "export =5\n",
         "bash: export: `=5': not a valid identifier\n", "", 1},
        {"the others are still set", "export A-B=1 C=2\necho $C\n",
         "bash: export: `A-B': not a valid identifier\n2\n", "", 0},
        {"one message per bad name", "export 1A 2B\n",
         "bash: export: `1A': not a valid identifier\nbash: export: `2B': not a valid "
         "identifier\n",
         "", 1},
        {"to a file, not the terminal", "export 1A > f\n", "", "", 1, {}, {{"f", kExport1A}}},
        {"into a pipe", "export 1A | wc -c\n", "43\n", "", 0},
        {"nothing is set", "export 1A=5\nenv | grep -c 1A\n", std::string(kExport1A) + "0\n", "",
         1},
    });
}

// An existing entry decides before the form of the name does: `1A` is removed with status 0 when
// the environment holds it and refused when it does not. Names must match whole, so `unset A`
// leaves AB. In `unset A 1B C` both good names go, which leaves `x4` from $D, although the
// command's status is 1.
TEST(Unset, RemovesAndRefuses)
{
    // As for export, a message goes to the command's output, unlike bash.
    e2e::check_all({
        {"removes only that name",
         "unset A\necho x$A $AB\n",
         "x 2\n",
         "",
         0,
         {},
         {},
         {"A=1", "AB=2"}},
        {"an absent valid name is accepted silently", "unset NOPE\necho $?\n", "0\n", "", 0},
        {"no argument", "unset\necho $?\n", "0\n", "", 0},
        {"a bad name: the message has no line end", "unset 1A\necho $?\n",
         std::string(kUnset1A) + "1\n", "", 0},
        {"the others are still removed",
         "unset A 1B C\necho $?\necho x$A$C$D\n",
         "bash: unset: `1B': not a valid identifier1\nx4\n",
         "",
         0,
         {},
         {},
         {"A=1", "C=3", "D=4"}},
        // An entry is removed whatever its key looks like.
        {"a present bad name is removed (differs from bash)",
         "unset 1A\necho $?\nenv | grep -c 1A\n",
         "0\n0\n",
         "",
         1,
         {},
         {},
         {"1A=x"}},
        {"to a file, not the terminal", "unset 1A > f\n", "", "", 1, {}, {{"f", kUnset1A}}},
        {"into a pipe", "unset 1A | cat\n", kUnset1A, "", 0},
        {"in a pipeline it still changes the shell (differs from bash)",
         "unset A | cat\necho x$A\n",
         "x\n",
         "",
         0,
         {},
         {},
         {"A=1"}},
    });
}

// A program started later on a line gets the environment as the earlier built-ins left it,
// although variables written on that line are replaced with their old values.
TEST(ExportUnset, ProgramsSeeTheChanges)
{
    // The single quotes in `sh -c 'echo $X'` keep the tested shell from replacing $X, so the child
    // has to find it in its own environment. The rows that count 0 end with 1, grep's status when
    // no line matches.
    e2e::check_all({
        {"an exported variable", "export NEWV=hello\n/usr/bin/env | grep NEWV\n", "NEWV=hello\n",
         "", 0},
        {"an exported empty variable (differs from bash)",
         "export NEWV\n/usr/bin/env | grep NEWV\n", "NEWV=\n", "", 0},
        {"a changed value", "export X=new\nsh -c 'echo $X'\n", "new\n", "", 0, {}, {}, {"X=old"}},
        {"an unset variable is gone",
         "unset GONE\n/usr/bin/env | grep -c GONE\n",
         "0\n",
         "",
         1,
         {},
         {},
         {"GONE=1"}},
        {"a later program of the same line sees an export",
         "export B=1 | /usr/bin/env | grep ^B=\n", "B=1\n", "", 0},
        {"a later program of the same line misses an unset",
         "unset A | /usr/bin/env | grep -c ^A=\n",
         "0\n",
         "",
         1,
         {},
         {},
         {"A=1"}},
        {"unset PATH: a path still runs", "unset PATH\n/usr/bin/env | /usr/bin/grep -c PATH\n",
         "0\n", "", 1},
    });
}

// The status is the number's low eight bits: 1000 is 3 * 256 + 232 and gives 232, -257 + 512 gives
// 255, and -2147483648 is a multiple of 256 and gives 0. Both ends of the 32-bit int range are
// accepted.
TEST(Exit, EndsWithItsArgument)
{
    // `false` before a plain exit shows that the last status is not carried over, and `echo no`
    // that nothing runs after it.
    e2e::check_all({
        {"no argument: 0 whatever the last status", "false\nexit\necho no\n", "", "", 0},
        {"99", "exit 99\n", "", "", 99},
        {"-1", "exit -1\n", "", "", 255},
        {"256", "exit 256\n", "", "", 0},
        {"1000", "exit 1000\n", "", "", 232},
        {"-257", "exit -257\n", "", "", 255},
        {"+7", "exit +7\n", "", "", 7},
        {"leading zeros", "exit 007\n", "", "", 7},
        {"leading blank", "exit ' 7'\n", "", "", 7},
        {"leading tab and sign", "exit '\t+8'\n", "", "", 8},
        {"2147483647", "exit 2147483647\n", "", "", 255},
        {"-2147483648", "exit -2147483648\n", "", "", 0},
        {"empty text is 0 (differs from bash)", "false\nexit ''\n", "", "", 0},
        {"blanks only are 0 (differs from bash)", "false\nexit '   '\n", "", "", 0},
        {"a redirection still opens", "exit 8 > f\necho no\n", "", "", 8, {}, {{"f", ""}}},
        {"from a variable", "exit $N\n", "", "", 42, {}, {}, {"N=42"}},
    });
}

// Both kinds of refusal share one message and differ in status: 2 for a number outside the 32-bit
// int range, 1 for text that is no number. A lone sign, a second sign or anything after the
// digits, even a blank, makes it no number. After `exit abc` the shell still ends, so `echo no`
// prints nothing.
TEST(Exit, RefusedArguments)
{
    // The argument is quoted as the shell received it: `'7 '` gives `exit 7 : numeric argument
    // required`, trailing blank included.
    const auto numeric = [](const std::string &arg) {
        return "tindle: exit " + arg + ": numeric argument required";
    };
    e2e::check_all({
        {"2147483648: out of range (differs from bash)", "exit 2147483648\n", "",
         numeric("2147483648"), 2},
        {"-2147483649: out of range (differs from bash)", "exit -2147483649\n", "",
         numeric("-2147483649"), 2},
        {"far out of range", "exit 99999999999999999999\n", "", numeric("99999999999999999999"), 2},
        {"abc (differs from bash)", "exit abc\necho no\n", "", numeric("abc"), 1},
        {"abc def: not numeric wins over too many (differs from bash)", "exit abc def\n", "",
         numeric("abc"), 1},
        {"- (differs from bash)", "exit -\n", "", numeric("-"), 1},
        {"+ (differs from bash)", "exit +\n", "", numeric("+"), 1},
        {"5- (differs from bash)", "exit 5-\n", "", numeric("5-"), 1},
        {"trailing blank (differs from bash)", "exit '7 '\n", "", numeric("7 "), 1},
        {"--5 (differs from bash)", "exit --5\n", "", numeric("--5"), 1},
        {"12a (differs from bash)", "exit 12a\n", "", numeric("12a"), 1},
        {"the message goes to standard error when redirected (differs from bash)",
         "exit abc > f\n",
         "",
         numeric("abc"),
         1,
         {},
         {{"f", ""}}},
    });
}

// Here the shell goes on reading with status 1. Together with `exit abc def` above, the rows fix
// the order of the checks: whether the first argument looks like a number, then the count, then
// the range. So `exit 2147483648 1` is refused for its count and does not end the shell.
TEST(Exit, TooManyArgumentsStays)
{
    // The text has no line end; since the two outputs are compared apart, `echo x` after it still
    // expects plain `x` and a line end.
    const char *const many = "tindle: exit too many arguments";
    e2e::check_all({
        {"1 2: the shell reads on with status 1", "exit 1 2\necho $?\n", "1\n", many, 0},
        {"1 2 as the last line", "exit 1 2\n", "", many, 1},
        {"out of range and a second argument", "exit 2147483648 1\necho $?\n", "1\n", many, 0},
        {"a later exit", "exit 1 2\nexit 5\n", "", many, 5},
        {"no line end before the next output", "exit 1 2\necho x\n", "x\n", many, 0},
    });
}

} // namespace
