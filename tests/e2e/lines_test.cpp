// What a typed line means: quotes and blanks, operators with or without blanks, `$`
// references, the command list a line makes, and the lines that are refused.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace
{

using e2e::Case;

using msg::kPipe;
using msg::kQuote;

// Gives the shell short scripts and states what each line must print, write to files and leave as
// status. Together the rows fix an order of steps: open quotes are refused first, then runs of
// operators; redirections are cut out and the line is split at its pipes; only then are references
// expanded, and quotes are removed last. This is why an operator inside a value is plain text
// while a quote inside a value still counts. The status in a row is the shell's own at its end, so
// a failed line followed by a good echo gives 0.
TEST(Lines, QuotesAndBlanksMakeTheWords)
{
    // Quotes pair from the left, and the other kind inside a pair is text: 'a"'b"c" is the stretch
    // a", the letter b and the stretch c, giving a"bc. In "a\"b" the second double quote closes
    // the first, as the backslash hides nothing, so the third stays open and the line is refused.
    e2e::check_all({
        {"quoted blank stays, runs of blanks are one", "echo 'a b'  c\n", "a b c\n", "", 0},
        {"single quote inside double quotes", "echo \"it's\"\n", "it's\n", "", 0},
        {"double quote inside single quotes", "echo 'say \"x\"'\n", "say \"x\"\n", "", 0},
        {"empty quotes inside a word vanish", "echo a''b\n", "ab\n", "", 0},
        {"adjacent stretches make one word", "echo \"a\"'b'c\n", "abc\n", "", 0},
        {"pairs match left to right", "echo 'a\"'b\"c\"\n", "a\"bc\n", "", 0},
        {"alternating quotes", "echo '\"'\"'\"\n", "\"'\n", "", 0},
        {"blanks inside quotes are not collapsed", "echo \"a   b\"   c\n", "a   b c\n", "", 0},
        {"leading and trailing blanks of a line", "   echo a   \n", "a\n", "", 0},
        {"an empty quoted word is an argument of its own", "/bin/echo '' x\n", " x\n", "", 0},
        {"operators inside quotes are text", "echo \"a|b>c\" '<<' \n", "a|b>c <<\n", "", 0},
        // No escape character, unlike bash.
        {"a backslash is an ordinary character (differs from bash)", "echo a\\ b\n", "a\\ b\n", "",
         0},
        {"a backslash does not hide a quote (differs from bash)", "echo \"a\\\"b\"\necho no\n", "",
         kQuote, 2},
    });
}

TEST(Lines, TabsAreNotBlanks)
{
    // In the second row the tab makes echo and hi one command name, which is not found; the next
    // line prints that 127, and the shell ends with 0 because this echo succeeded. In the third
    // the file holds the tab as well, whereas a space before > would be dropped.
    e2e::check_all({
        {"a tab does not split words (differs from bash)", "echo a\tb\n", "a\tb\n", "", 0},
        {"a tab after the name joins it (differs from bash)", "echo\thi\necho $?\n", "127\n",
         "echo\thi: command not found\n", 0},
        {"a tab before an operator stays in the word (differs from bash)",
         "echo a\t>f\n",
         "",
         "",
         0,
         {},
         {{"f", "a\t\n"}}},
    });
}

TEST(Lines, OperatorsWithOrWithoutBlanks)
{
    // Outside quotes an operator ends the word before it, with or without a blank: cat<in>out is
    // the word cat, the input in and the output out. The append row starts with a file that
    // already holds a line, so a plain overwrite would show as a missing "a".
    e2e::check_all({
        // The line's output belongs to its last command: cat writes what echo gave it.
        {"no blanks: echo a>f|cat", "echo a>f|cat\n", "", "", 0, {}, {{"f", "a\n"}}},
        {"blanks everywhere", "echo  a  >  f  |  cat\n", "", "", 0, {}, {{"f", "a\n"}}},
        {"input and output glued to the words",
         "cat<in>out\n",
         "",
         "",
         0,
         {{"in", "data\n"}},
         {{"out", "data\n"}}},
        {"append glued", "echo b>>f\n", "", "", 0, {{"f", "a\n"}}, {{"f", "a\nb\n"}}},
        {"pipes glued", "echo x|cat|cat\n", "x\n", "", 0},
        {"operator next to quotes", "echo \"a\">'f'\n", "", "", 0, {}, {{"f", "a\n"}}},
        {"operator after a closing quote, no blank", "echo 'a b'|cat\n", "a b\n", "", 0},
        {"a pipe inside quotes stays in its word", "echo 'a | b' | cat\n", "a | b\n", "", 0},
    });
}

// A line has one input, given to its first command, and one output, given to its last, wherever
// the redirections are written. In `echo x > f | echo y` the x goes into the pipe and f receives
// y.
TEST(Lines, OneInputAndOneOutputForTheWholeLine)
{
    // A line or segment left without words still makes its files but runs nothing, so the 1 from
    // false survives to `echo $?`. In `echo a | > f | cat` the middle segment is such a one:
    // nothing passes the a on, cat meets the end of its input at once, and f is made but stays
    // empty.
    e2e::check_all({
        {"output written in the first segment goes to the last command (differs from bash)",
         "echo x > f | echo y\n",
         "",
         "",
         0,
         {},
         {{"f", "y\n"}}},
        {"output written at the end", "echo a | cat > f\n", "", "", 0, {}, {{"f", "a\n"}}},
        // bash gives in to the second cat and lets the first read the rest of the script.
        {"input written last feeds the first command (differs from bash)",
         "cat | cat < in\necho after\n",
         "in\nafter\n",
         "",
         0,
         {{"in", "in\n"}}},
        {"a line of only a redirection makes the file and runs nothing",
         "> f\n",
         "",
         "",
         0,
         {},
         {{"f", ""}}},
        {"a line of only a redirection keeps the status (differs from bash)",
         "false\n> f\necho $?\n",
         "1\n",
         "",
         0,
         {},
         {{"f", ""}}},
        {"segments without words run nothing (differs from bash)",
         "false\n> f | > g\necho $?\n",
         "1\n",
         "",
         0,
         {},
         {{"f", ""}, {"g", ""}}},
        // Cutting the redirection takes the blank before it, so no empty segment is left.
        {"a pipe before a redirection: echo is the last command (differs from bash)",
         "echo a | > f\n",
         "",
         "",
         0,
         {},
         {{"f", "a\n"}}},
        {"a redirection before a pipe: cat is the first command (differs from bash)",
         "< in | cat\n",
         "x\n",
         "",
         0,
         {{"in", "x\n"}}},
        {"a wordless segment between two commands runs nothing",
         "echo a | > f | cat\n",
         "",
         "",
         0,
         {},
         {{"f", ""}}},
    });
}

TEST(Lines, VariablesExpandOutsideSingleQuotes)
{
    // Shared by all the rows below, which name HOME and USER without setting them; NOPE is left
    // unset on purpose.
    const std::vector<std::string> env = {"HOME=/home/u", "USER=bob"};
    // A $ whose key would be empty stays as text, which is why $"HOME" prints $HOME: the double
    // quote ends the key before it begins. Two $ together are dropped as a pair from the left, so
    // $$$ loses the first two and keeps the third, and $$HOME leaves the bare text HOME. A single
    // quote does not end a key: "'$USER'" looks up USER', finds nothing and prints only the first
    // quote.
    std::vector<Case> rows = {
        {"$NAME", "echo $HOME\n", "/home/u\n", "", 0},
        {"inside double quotes", "echo \"$HOME\"\n", "/home/u\n", "", 0},
        {"'$X' is kept", "echo '$HOME'\n", "$HOME\n", "", 0},
        {"after text", "echo a$USER\n", "abob\n", "", 0},
        {"two in a row", "echo $HOME$USER\n", "/home/ubob\n", "", 0},
        {"a double quote ends the key", "echo $USER\"x\"\n", "bobx\n", "", 0},
        {"text after single-quoted text", "echo '$USER'$USER\n", "$USERbob\n", "", 0},
        {"unknown name: empty", "echo x$NOPE\n", "x\n", "", 0},
        // The key runs to a blank, a '$', a double quote or the end of the word.
        {"$HOME/bin is the key HOME/bin (differs from bash)", "echo x$HOME/bin\n", "x\n", "", 0},
        {"$USER.txt is the key USER.txt (differs from bash)", "echo x$USER.txt\n", "x\n", "", 0},
        {"$NOPE-y is the key NOPE-y (differs from bash)", "echo x$NOPE-y\n", "x\n", "", 0},
        {"a single quote belongs to the key (differs from bash)", "echo \"'$USER'\"\n", "'\n", "",
         0},
        {"$'HOME' is the key 'HOME' (differs from bash)", "echo x$'HOME'\n", "x\n", "", 0},
        {"$\"HOME\" keeps the $ (differs from bash)", "echo $\"HOME\"\n", "$HOME\n", "", 0},
        {"a name made only of punctuation can exist (differs from bash)",
         "echo $a.b\n",
         "dot\n",
         "",
         0,
         {},
         {},
         {"a.b=dot"}},
        {"a quoted stretch right after a name is part of the key (differs from bash)",
         "echo $USER'x'\n", "\n", "", 0},
        {"a $ after a name inside double quotes", "echo \"$USER$\"\n", "bob$\n", "", 0},
        {"lone $", "echo $\n", "$\n", "", 0},
        {"$ at the end of a word", "echo a$\n", "a$\n", "", 0},
        {"$ before a blank", "echo $ x\n", "$ x\n", "", 0},
        {"$ inside double quotes", "echo \"$\"\n", "$\n", "", 0},
        {"$$ vanishes (differs from bash)", "echo a$$b\n", "ab\n", "", 0},
        {"$$$ leaves one $ (differs from bash)", "echo $$$\n", "$\n", "", 0},
        {"$$HOME is the text HOME (differs from bash)", "echo $$HOME\n", "HOME\n", "", 0},
    };
    // Puts the shared variables in front of a row's own, so the a.b row keeps its extra entry. The
    // rows are changed in place, hence the reference, and this must happen before check_all gets
    // them.
    for (auto &row : rows)
        row.env.insert(row.env.begin(), env.begin(), env.end());
    e2e::check_all(rows);
}

TEST(Lines, StatusReference)
{
    // Unlike a name, ? ends its own key, so $?x is the status followed by x. The value is that of
    // the line before, fixed for the whole line: after false, `nosuch | echo $?` prints 1 and not
    // the 127 of nosuch.
    e2e::check_all({
        {"$? followed by text", "false\necho $?x\n", "1x\n", "", 0},
        {"$? is one character: a quote after it ends nothing", "echo \"'$?'\"\n", "'0'\n", "", 0},
        {"$? before a name", "echo $?$HOME\n", "0/home/u\n", "", 0, {}, {}, {"HOME=/home/u"}},
        {"$? twice in a word", "false\necho $?$?\n", "11\n", "", 0},
        {"$? inside double quotes", "nosuch\necho \"[$?]\"\n", "[127]\n",
         "nosuch: command not found\n", 0},
        {"'$?' is kept", "false\necho '$?'\n", "$?\n", "", 0},
        {"a command earlier on the same line does not change it", "false\nnosuch | echo $?\n",
         "1\n", "nosuch: command not found\n", 0},
        {"a program's status", "sh -c 'exit 42'\necho $?\n", "42\n", "", 0},
    });
}

// Words and operators are settled before expansion, so a value can neither split a word nor add a
// pipe or redirection. With X set to "echo hi", the line $X looks for one command whose name
// contains the blank, and ends with 127.
TEST(Lines, ValuesAreOneWordAndNeverRescanned)
{
    // Quote removal works on the word after expansion. With Q set to it's, the word $Q"x" becomes
    // it's"x": the single quote opens a stretch that never closes, so it stays and the double
    // quotes after it are text. In the sh rows $# is kept from tindle by single quotes, and zero
    // fills $0, so the count covers only the value.
    e2e::check_all({
        // bash splits the value into fields; tindle keeps it whole.
        {"a value with blanks stays one word (differs from bash)",
         "echo $X\n",
         "a   b\n",
         "",
         0,
         {},
         {},
         {"X=a   b"}},
        {"a program gets it as one argument (differs from bash)",
         "sh -c 'echo $#' zero $X\n",
         "1\n",
         "",
         0,
         {},
         {},
         {"X=a   b"}},
        {"a value with blanks as a command name is one word (differs from bash)",
         "$X\n",
         "",
         "echo hi: command not found\n",
         127,
         {},
         {},
         {"X=echo hi"}},
        {"a $ in a value is not expanded again",
         "echo $X\n",
         "$USER\n",
         "",
         0,
         {},
         {},
         {"X=$USER", "USER=bob"}},
        {"a | in a value is text", "echo $X\n", "a | b\n", "", 0, {}, {}, {"X=a | b"}},
        {"a > in a value makes no redirection", "echo $X\n", "> f\n", "", 0, {}, {}, {"X=> f"}},
        // Quotes brought in by a value take part in the quote removal.
        {"double quotes in a value are removed (differs from bash)",
         "echo $X\n",
         "a b\n",
         "",
         0,
         {},
         {},
         {"X=\"a b\""}},
        {"a lone quote in a value is no syntax error",
         "echo $Q\n",
         "it's\n",
         "",
         0,
         {},
         {},
         {"Q=it's"}},
        {"a quote from a value is not closed by later text",
         "echo $Q$USER\n",
         "it'sbob\n",
         "",
         0,
         {},
         {},
         {"Q=it's", "USER=bob"}},
        {"a quote from a value makes later quotes text (differs from bash)",
         "echo $Q\"x\"\n",
         "it's\"x\"\n",
         "",
         0,
         {},
         {},
         {"Q=it's"}},
    });
}

TEST(Lines, EmptyWordsAndNames)
{
    // A quoted or expanded empty word is still a word: '' fails as a command with 127 and the next
    // line runs. A line of spaces has no word at all and ends the shell with 2, so "echo b" in the
    // last row prints nothing.
    e2e::check_all({
        {"an unset variable gives an empty argument, not none (differs from bash)",
         "sh -c 'echo $#' zero $NOPE\n", "1\n", "", 0},
        // An empty name joins each PATH directory with "/": a directory, which the lookup
        // skips. bash runs nothing for an empty expansion.
        {"an empty quoted name", "''\n", "", ": command not found\n", 127, {}, {}, {"PATH=/bin"}},
        {"an empty expansion as the name (differs from bash)",
         "$NOPE\n",
         "",
         ": command not found\n",
         127,
         {},
         {},
         {"PATH=/bin"}},
        {"'' is not a blank line",
         "''\necho after\n",
         "after\n",
         ": command not found\n",
         0,
         {},
         {},
         {"PATH=/bin"}},
        {"blank line after a line that ran (differs from bash)", "echo a\n   \necho b\n", "a\n", "",
         2},
    });
}

// A refused line runs none of its commands and ends the shell with status 2, so later lines do not
// run either. Lines are judged one at a time, which is why the output of earlier ones stays.
TEST(Lines, RefusedLines)
{
    // The quote check comes first: `echo >>> 'a` has two faults and reports only the quote. Two >
    // are an operator, and a third makes the run an error whatever is glued to it. A quoted '|'
    // passes the pipe rule as an ordinary word, so it is looked up as a command and gives 127.
    e2e::check_all({
        {"unclosed double quote around a single one", "echo \"it's\n", "", kQuote, 2},
        {"a closed stretch then an open one", "echo 'a\"'\"\n", "", kQuote, 2},
        {"a quote at the end of a word", "echo a'\n", "", kQuote, 2},
        {"the quote message wins over the run message", "echo >>> 'a\n", "", kQuote, 2},
        {"three pipes give the message once", "|||\n", "", kPipe, 2},
        {"a pipe run after a command", "echo a ||| b\n", "", kPipe, 2},
        {"a quoted pipe is a command for the pipe rule", "echo a | '|'\n", "",
         "|: command not found\n", 127},
        {"a run without blanks", "echo a>>>f\n", "", "tindle: too many > in a row\n", 2},
        {"four >", "echo a >>>> f\n", "", "tindle: too many > in a row\n", 2},
        {"three < glued to a word", "cat <<<x\n", "", "tindle: too many < in a row\n", 2},
        {"runs inside quotes are text", "echo '>>>' \"<<<\"\n", ">>> <<<\n", "", 0},
        {"earlier output stays, nothing after runs", "echo a\necho b >>> f\necho c\n", "a\n",
         "tindle: too many > in a row\n", 2},
    });
}

} // namespace
