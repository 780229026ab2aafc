// The line fuzzer's regression table: lines at the edges of the stages (and,
// once the fuzzer breaks one, the lines it found), taken through the line
// handler up to its command list as the fuzzer takes them, each in a scratch
// directory of its own. A row says what a user of the handler sees: the
// verdict, the status, the commands built, the files made, the messages and
// how much of standard input the documents took. Each row's input is also
// saved under tests/fuzz/regressions/, which the fuzzer replays first. The
// expected results follow from the shell's rules, not from a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "messages.h"
#include "ox_capture.h"
#include "reader.h"
#include "shell.h"
#include "source.h"
#include "stage_walk.h"
#include "visible.h"

namespace
{

namespace fs = std::filesystem;
using walk::Cmd;
using walk::kOpen;

// Standard input and the working directory as the fuzzer sets them up, put
// back afterwards. Standard input is no terminal: the shell reads the
// documents itself.
class Walk
{
  public:
    Walk()
    {
        saved_in_ = dup(0);
        ok_ = walk::install_stdin() == 0 && ox_source()->reads_terminal == 0;
    }
    ~Walk()
    {
        dup2(saved_in_, 0);
        close(saved_in_);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    bool ok() const
    {
        return ok_;
    }
    std::set<std::string> files() const
    {
        std::set<std::string> out;
        for (const auto &[name, text] : dir_.listing())
            out.insert(name);
        return out;
    }

  private:
    fixtures::Scratch dir_;
    int saved_in_ = -1;
    bool ok_ = false;
};

// The handler's verdicts: the list is built, the line is dropped and the
// next one comes, or the shell ends.
constexpr int kBuilt = kLineReady;
constexpr int kDropped = kLineDone;
constexpr int kEnds = kLineEndShell;

const char *verdict_name(int verdict)
{
    switch (verdict) {
    case kBuilt:
        return "built";
    case kDropped:
        return "dropped";
    case kEnds:
        return "the shell ends";
    }
    return "?";
}

std::string shown(const std::string &bytes)
{
    return text::visible(bytes);
}

std::string shown(const std::vector<Cmd> &cmds)
{
    std::ostringstream out;
    for (const Cmd &cmd : cmds) {
        out << "[in " << cmd.fd_in << " out " << cmd.fd_out << ":";
        for (const std::string &arg : cmd.args)
            out << " \"" << shown(arg) << "\"";
        out << "]";
    }
    return out.str();
}

struct Row {
    const char *why;   // the edge it stands on, or what the fuzzer reported
    std::string input; // the saved input, as bytes
    int verdict;
    int exit_code; // walk::kPreviousStatus unless the handler gave the line one
    std::vector<Cmd> cmds;
    std::set<std::string> files; // left in the working directory
    std::string err;             // the stages' messages
    std::string read = "";       // what the documents took of standard input
    bool group = false;          // a child copy of the shell would run it
};

constexpr int kKept = walk::kPreviousStatus;
constexpr int kRefused = 2;
constexpr int kFailed = 1;
const std::string kInput = walk::kStdinText;
// Standard input up to the end of the line that is text.
std::string through(const std::string &text)
{
    return kInput.substr(0, kInput.find(text + "\n") + text.size() + 1);
}
using msg::denied;
using msg::in_missing;
using msg::kPipe;
using msg::kQuote;
using msg::no_such;
using msg::out_missing;
using msg::too_many;

const std::string kLongWord(5000, 'w');
// The longest name a file can have, and one byte more.
const std::string kLongestName(255, 'n');
const std::string kTooLongName(256, 'n');

// Values of the walk's environment: HOME=/home/fuzz, USER=fuzz, EMPTY=,
// BLANKS="  a  b  ", QUOTES="'" in double quotes, SINGLE=', OPS="| > < >> <<",
// REF=$USER$? and A=b=c; $? shows 3. Standard input holds the lines "line one",
// "EOF", "x", "$HOME '$USER'", "END" and "last" (without a line end).
const std::vector<Row> kRows = {
    // Syntax check.
    {"an unclosed single quote", "echo 'a", kEnds, kRefused, {}, {}, kQuote},
    {"a single quote inside an unclosed double-quoted stretch closes nothing",
     "echo \"it's",
     kEnds,
     kRefused,
     {},
     {},
     kQuote},
    {"the same stretch closed: its single quote is content",
     "echo \"it's\"",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "it's"}}},
     {},
     ""},
    {"a pipe with no command and an unclosed quote: only the quote is told",
     "| 'a",
     kEnds,
     kRefused,
     {},
     {},
     kQuote},
    {"the empty line is refused without a word", "", kEnds, kRefused, {}, {}, ""},
    {"a line of blanks is refused without a word", "   ", kEnds, kRefused, {}, {}, ""},
    {"a tab is not a blank: it names the command", "\t", kBuilt, kKept, {{0, 1, {"\t"}}}, {}, ""},
    {"two pipes in a row", "cat || wc", kEnds, kRefused, {}, {}, kPipe},
    {"only blanks between two pipes", "a |  | b", kEnds, kRefused, {}, {}, kPipe},
    {"a pipe at the end, blanks after it", "ls | ", kEnds, kRefused, {}, {}, kPipe},
    {"a quoted empty word is a command between pipes",
     "a | '' | b",
     kBuilt,
     kKept,
     {{0, -1, {"a"}}, {-1, -1, {""}}, {-1, 1, {"b"}}},
     {},
     ""},
    {"three > in a row", ">>>", kEnds, kRefused, {}, {}, too_many('>')},
    {"four < in a row, glued to the word", "cat <<<<f", kEnds, kRefused, {}, {}, too_many('<')},
    {"runs of two different operators pass; the target is made before the input stage refuses",
     "a<>b",
     kDropped,
     kRefused,
     {},
     {"b"},
     in_missing("<")},
    {"> followed by a pipe has no target", "a>|b", kDropped, kRefused, {}, {}, out_missing(">")},
    {">> followed by a pipe has no target",
     "a >>| b",
     kDropped,
     kRefused,
     {},
     {},
     out_missing(">>")},
    {"runs of two of each around nothing",
     "a<<>>b",
     kDropped,
     kRefused,
     {},
     {"b"},
     in_missing("<<")},

    // Operator spacing.
    {"operators without blanks; the output goes to the last command",
     "echo a>b|cat",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}, {-1, kOpen, {"cat"}}},
     {"b"},
     ""},
    {"leading and trailing blanks", "  ls  ", kBuilt, kKept, {{0, 1, {"ls"}}}, {}, ""},
    {"blanks inside quotes are kept, runs outside are one",
     "echo \"a   b\"  c",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "a   b", "c"}}},
     {},
     ""},
    {"tabs around every operator: a tab names the file, the input and both commands",
     "\t>\t<\t|\t",
     kBuilt,
     kKept,
     {{kOpen, -1, {"\t"}}, {-1, kOpen, {"\t"}}},
     {"\t"},
     ""},
    {"quoted operators are words",
     "echo \"a|b\" 'c>d' | cat",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "a|b", "c>d"}}, {-1, 1, {"cat"}}},
     {},
     ""},
    {"a quoted stretch across two pipes",
     "a|\"b|'c\"|d",
     kBuilt,
     kKept,
     {{0, -1, {"a"}}, {-1, -1, {"b|'c"}}, {-1, 1, {"d"}}},
     {},
     ""},
    {"quoted pipes glued to real ones",
     "'|'|'|'",
     kBuilt,
     kKept,
     {{0, -1, {"|"}}, {-1, 1, {"|"}}},
     {},
     ""},

    // Output redirection.
    {"a redirection as the whole line makes the file and runs nothing",
     "> f",
     kBuilt,
     kKept,
     {},
     {"f"},
     ""},
    {"only redirections", "> f > g", kBuilt, kKept, {}, {"f", "g"}, ""},
    {"> as the whole line", ">", kDropped, kRefused, {}, {}, out_missing(">")},
    {"many targets: each is made, the last is kept",
     "echo a > f1 > f2 >> f3",
     kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"f1", "f2", "f3"},
     ""},
    {"words around two targets stay arguments",
     "a > f b > g c",
     kBuilt,
     kKept,
     {{0, kOpen, {"a", "b", "c"}}},
     {"f", "g"},
     ""},
    {"a redirection first, after a leading blank",
     " > f ls",
     kBuilt,
     kKept,
     {{0, kOpen, {"ls"}}},
     {"f"},
     ""},
    {"a quoted | as the target is a name",
     "echo a > '|'",
     kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"|"},
     ""},
    {"a quoted blank in the target",
     "echo a > 'my file'",
     kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"my file"},
     ""},
    {"a quoted > in the target",
     "cat > \"a>b\"",
     kBuilt,
     kKept,
     {{0, kOpen, {"cat"}}},
     {"a>b"},
     ""},
    {"a target is not expanded",
     "echo a > $HOME",
     kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"$HOME"},
     ""},
    {"an empty quoted target cannot be opened: the last command gets -1",
     "''>''",
     kBuilt,
     kKept,
     {{0, -1, {""}}},
     {},
     denied("")},
    {"a directory as the target",
     "echo a > .",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}},
     {},
     denied(".")},
    {"an operator word as the target",
     "echo a >> <",
     kDropped,
     kRefused,
     {},
     {},
     out_missing(">>")},
    {"a here-document operator as the target",
     "echo a > <<",
     kDropped,
     kRefused,
     {},
     {},
     out_missing(">")},
    {"the cut leaves a segment of blanks between two pipes",
     "ls | > f | wc",
     kBuilt,
     kKept,
     {{0, -1, {"ls"}}, {-1, -1, {}}, {-1, kOpen, {"wc"}}},
     {"f"},
     ""},
    {"a very long word, then a name of 255 bytes and one of 256",
     "echo " + kLongWord + " > " + kLongestName + " > " + kTooLongName,
     kBuilt,
     kKept,
     {{0, -1, {"echo", kLongWord}}},
     {kLongestName},
     denied(kTooLongName)},
    {"the fuzzer's paths: '/' becomes '.', so a target stays in the directory",
     "echo a > /x",
     kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {".x"},
     ""},

    // Input redirection and here-documents.
    {"a missing input file", "cat < missing", kDropped, kRefused, {}, {}, no_such("missing")},
    {"an input glued to its name", "<a", kDropped, kRefused, {}, {}, no_such("a")},
    {"of two missing inputs only the first is told",
     "cat < m1 < m2",
     kDropped,
     kRefused,
     {},
     {},
     no_such("m1")},
    {"a directory opens but cannot be read", "cat < .", kDropped, kRefused, {}, {}, denied(".")},
    {"< at the end", "cat <", kDropped, kRefused, {}, {}, in_missing("<")},
    {"<< without a delimiter", "cat <<", kDropped, kRefused, {}, {}, in_missing("<<")},
    {"<< followed by a pipe", "cat << | wc", kDropped, kRefused, {}, {}, in_missing("<<")},
    {"the output stage makes the file the input stage then reads",
     "cat > f < f",
     kBuilt,
     kKept,
     {{kOpen, kOpen, {"cat"}}},
     {"f"},
     ""},
    {"a file made before the line is refused stays",
     "echo x > out < missing",
     kDropped,
     kRefused,
     {},
     {"out"},
     no_such("missing")},
    {"every input is checked before any here-document is read; the line's documents are then "
     "read and dropped (no line is A: the document runs to the end of input)",
     "cat << A < f",
     kDropped,
     kRefused,
     {},
     {},
     no_such("f"),
     kInput},
    {"a here-document", "cat << EOF", kBuilt, kKept, {{kOpen, 1, {"cat"}}}, {}, "", through("EOF")},
    {"a quoted delimiter keeps its quotes: the document runs to the end of input",
     "cat << 'EOF'",
     kBuilt,
     kKept,
     {{kOpen, 1, {"cat"}}},
     {},
     "",
     kInput},
    {"a here-document for the first of two commands",
     "cat << EOF | cat",
     kBuilt,
     kKept,
     {{kOpen, -1, {"cat"}}, {-1, 1, {"cat"}}},
     {},
     "",
     through("EOF")},
    {"two here-documents and an output file: the first runs to the end of input",
     "cat << A << B > h",
     kBuilt,
     kKept,
     {{kOpen, kOpen, {"cat"}}},
     {"h"},
     "",
     kInput},
    {"the input stage sees the line as the output stage cut it: the word after the cut target "
     "is the delimiter",
     "cat << > f EOF",
     kBuilt,
     kKept,
     {{kOpen, kOpen, {"cat"}}},
     {"f"},
     "",
     through("EOF")},
    {"a document of a line the output stage rejects is read and dropped",
     "cat << EOF >",
     kDropped,
     kRefused,
     {},
     {},
     out_missing(">"),
     through("EOF")},
    {"a document of a line the input stage rejects is read and dropped, to its own delimiter",
     "cat << END < missing",
     kDropped,
     kRefused,
     {},
     {},
     no_such("missing"),
     through("END")},
    {"a line that fails the syntax check ends the shell, its documents unread",
     "cat << EOF |",
     kEnds,
     kRefused,
     {},
     {},
     kPipe},
    {"a redirection alone that fails runs nothing and is no success",
     "> .",
     kBuilt,
     kFailed,
     {},
     {},
     denied(".")},

    // Groups: the parentheses are blanked, and a child copy of the shell
    // would run what is inside.
    {"a group and its redirection",
     "(echo a) > f",
     kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"f"},
     "",
     "",
     true},
    {"groups inside a group are one group",
     "((a))",
     kBuilt,
     kKept,
     {{0, 1, {"a"}}},
     {},
     "",
     "",
     true},
    {"an empty group is no group: its parentheses are a word",
     "() x",
     kBuilt,
     kKept,
     {{0, 1, {"()", "x"}}},
     {},
     ""},
    {"blanks alone inside are no group either", "( )", kBuilt, kKept, {{0, 1, {"(", ")"}}}, {}, ""},
    // What is inside passes the syntax check as a line of its own: a redirection after the
    // group gives a pipe at its end no command.
    {"a pipe that ends a group's pipeline, a redirection after the group",
     "(echo a |) > f",
     kEnds,
     kRefused,
     {},
     {},
     kPipe},
    {"a pipe that ends an inner group's pipeline",
     "((echo a |) > f) > g",
     kEnds,
     kRefused,
     {},
     {},
     kPipe},
    {"a pipe after an inner group, at the end of the outer one",
     "((echo a) |) > f",
     kEnds,
     kRefused,
     {},
     {},
     kPipe},
    {"a group that is a command of a group's pipeline is part of the one group",
     "(echo a | (cat))",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}, {-1, 1, {"cat"}}},
     {},
     "",
     "",
     true},
    {"groups at every place of a group's pipeline, with their redirections",
     "((a) | ( b | (c) ) > f | (d))",
     kBuilt,
     kKept,
     {{0, -1, {"a"}}, {-1, -1, {"b"}}, {-1, -1, {"c"}}, {-1, kOpen, {"d"}}},
     {"f"},
     "",
     "",
     true},
    {"an inner group followed by a word is no group: its parentheses stay",
     "(echo a | (cat) x)",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}, {-1, 1, {"(cat)", "x"}}},
     {},
     "",
     "",
     true},
    {"an inner group in a line that is no group stays as it is",
     "((cat)) x",
     kBuilt,
     kKept,
     {{0, 1, {"((cat))", "x"}}},
     {},
     ""},
    {"a group after a pipe outside any group stays as it is",
     "echo a | (cat)",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}, {-1, 1, {"(cat)"}}},
     {},
     ""},

    // Command building and expansion.
    {"$ alone, at a word's end, before a quote and before a blank",
     "echo $ a$ \"$\" $\"HOME\" \"$ x\"",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "$", "a$", "$", "$HOME", "$ x"}}},
     {},
     ""},
    {"$$, $$$, $? before a letter, a key that runs over a dot",
     "echo $$ $$$ $?x $HOME.x",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "", "$", "3x", ""}}},
     {},
     ""},
    {"$? twice in a word names the command", "$?$?", kBuilt, kKept, {{0, 1, {"33"}}}, {}, ""},
    {"single quotes keep a reference, double quotes do not",
     "echo '$HOME' \"$HOME\" $HOME",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "$HOME", "/home/fuzz", "/home/fuzz"}}},
     {},
     ""},
    {"a value with blanks stays one word",
     "echo $BLANKS|wc",
     kBuilt,
     kKept,
     {{0, -1, {"echo", "  a  b  "}}, {-1, 1, {"wc"}}},
     {},
     ""},
    {"a value of operators is one word, not a redirection",
     "$OPS",
     kBuilt,
     kKept,
     {{0, 1, {"| > < >> <<"}}},
     {},
     ""},
    {"a single quote from a value opens a stretch no later quote closes",
     "echo $SINGLE$USER \"x\"",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "'fuzz", "x"}}},
     {},
     ""},
    {"quotes from a value inside double quotes",
     "echo \"$QUOTES\"",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "'\"\""}}},
     {},
     ""},
    {"a value is not expanded again",
     "echo $REF",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "$USER$?"}}},
     {},
     ""},
    {"a key runs to a double quote, over '-'",
     "echo $A-x $EMPTY\"y\" $A",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "", "y", "b=c"}}},
     {},
     ""},
    {"unset keys between set ones", "$Q$NOPE$USER", kBuilt, kKept, {{0, 1, {"fuzz"}}}, {}, ""},
    {"a quoted '=' glued to a word", "x\"=\"", kBuilt, kKept, {{0, 1, {"x="}}}, {}, ""},
    {"an empty quoted word", "''", kBuilt, kKept, {{0, 1, {""}}}, {}, ""},
    {"bytes of 128 and more are ordinary",
     "echo \xe9\xff '\x80 \xa0'",
     kBuilt,
     kKept,
     {{0, 1, {"echo", "\xe9\xff", "\x80 \xa0"}}},
     {},
     ""},
};

const fs::path kSaved = TINDLE_FUZZ_REGRESSIONS;

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, Table)
{
    for (const Row &row : kRows) {
        SCOPED_TRACE(std::string(row.why) + ", input \"" + shown(row.input) + "\"");
        Walk scene;
        ASSERT_TRUE(scene.ok());
        const std::vector<int> before = walk::open_fds(3, 256);
        const auto bytes = reinterpret_cast<const uint8_t *>(row.input.data());

        walk::Result got{};
        const OxWritten err = ox_capture_fd(
            2, [&] { got = walk::run_line(walk::first_line(bytes, row.input.size())); });

        EXPECT_STREQ(verdict_name(got.verdict), verdict_name(row.verdict));
        EXPECT_EQ(got.exit_code, row.exit_code);
        EXPECT_EQ(got.group, row.group) << "a group";
        EXPECT_EQ(shown(got.cmds), shown(row.cmds));
        EXPECT_EQ(got.bad_fds, 0);
        EXPECT_EQ(got.stdin_offset, static_cast<off_t>(row.read.size()))
            << "standard input read up to " << got.stdin_offset << ", not past \""
            << shown(row.read) << "\"";
        EXPECT_EQ(walk::open_fds(3, 256), before) << "a descriptor was left open";
        EXPECT_EQ(scene.files(), row.files);
        EXPECT_EQ(shown(err.bytes), shown(row.err));
        // The fuzzer's own oracles agree with the row: the built words are
        // the line's less its redirections, and the documents take what the
        // reference says.
        EXPECT_FALSE(got.bad_cut) << "the built words are not the line's less its redirections";
        EXPECT_FALSE(got.bad_documents) << "the documents took other than the reference says";
        EXPECT_FALSE(got.bad_shortcut) << "the normaliser's shortcut kept a line its passes change";
    }
}

// Every saved input has its row, and every row its saved input.
TEST(FuzzRegression, SavedInputsMatchTheTable)
{
    std::multiset<std::string> saved;
    ASSERT_TRUE(fs::is_directory(kSaved)) << kSaved;
    for (const auto &entry : fs::directory_iterator(kSaved)) {
        if (entry.is_regular_file())
            saved.insert(read_file(entry.path()));
    }
    std::multiset<std::string> rows;
    for (const Row &row : kRows)
        rows.insert(row.input);
    EXPECT_EQ(saved, rows);
}

} // namespace
