// The line fuzzer's regression table: lines at the edges of the stages (and,
// once the fuzzer breaks one, the lines it found), taken through the stages
// as the fuzzer takes them, each in a scratch directory of its own. Each row's
// input is also saved under tests/fuzz/regressions/, which the fuzzer replays
// first. The expected results follow from the shell's rules, not from a run.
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
#include "shell.h"
#include "stage_walk.h"
#include "visible.h"

namespace
{

namespace fs = std::filesystem;
using walk::Cmd;
using walk::kOpen;
using walk::Stop;

// Standard input and the working directory as the fuzzer sets them up, put
// back afterwards.
class Walk
{
  public:
    Walk()
    {
        saved_in_ = dup(0);
        ok_ = walk::install_stdin() == 0;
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

const char *stop_name(Stop stop)
{
    switch (stop) {
    case Stop::kSyntax:
        return "syntax";
    case Stop::kSpacing:
        return "spacing";
    case Stop::kOutput:
        return "output";
    case Stop::kInput:
        return "input";
    case Stop::kStatus:
        return "status";
    case Stop::kBuild:
        return "build";
    case Stop::kBuilt:
        return "built";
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
    Stop stop;
    int exit_code; // walk::kPreviousStatus unless a stage refused the line
    std::vector<Cmd> cmds;
    std::set<std::string> files; // left in the working directory
    std::string err;             // the stages' messages
};

constexpr int kKept = walk::kPreviousStatus;
constexpr int kRefused = 2;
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
// "EOF", "x", "$HOME '$USER'", "END" and "last".
const std::vector<Row> kRows = {
    // Syntax check.
    {"an unclosed single quote", "echo 'a", Stop::kSyntax, kRefused, {}, {}, kQuote},
    {"a single quote inside an unclosed double-quoted stretch closes nothing",
     "echo \"it's",
     Stop::kSyntax,
     kRefused,
     {},
     {},
     kQuote},
    {"the same stretch closed: its single quote is content",
     "echo \"it's\"",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "it's"}}},
     {},
     ""},
    {"a pipe with no command and an unclosed quote: only the quote is told",
     "| 'a",
     Stop::kSyntax,
     kRefused,
     {},
     {},
     kQuote},
    {"the empty line is refused without a word", "", Stop::kSyntax, kRefused, {}, {}, ""},
    {"a line of blanks is refused without a word", "   ", Stop::kSyntax, kRefused, {}, {}, ""},
    {"a tab is not a blank: it names the command",
     "\t",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"\t"}}},
     {},
     ""},
    {"two pipes in a row", "cat || wc", Stop::kSyntax, kRefused, {}, {}, kPipe},
    {"only blanks between two pipes", "a |  | b", Stop::kSyntax, kRefused, {}, {}, kPipe},
    {"a pipe at the end, blanks after it", "ls | ", Stop::kSyntax, kRefused, {}, {}, kPipe},
    {"a quoted empty word is a command between pipes",
     "a | '' | b",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"a"}}, {-1, -1, {""}}, {-1, 1, {"b"}}},
     {},
     ""},
    {"three > in a row", ">>>", Stop::kSyntax, kRefused, {}, {}, too_many('>')},
    {"four < in a row, glued to the word",
     "cat <<<<f",
     Stop::kSyntax,
     kRefused,
     {},
     {},
     too_many('<')},
    {"runs of two different operators pass; the target is made before the input stage refuses",
     "a<>b",
     Stop::kInput,
     kRefused,
     {},
     {"b"},
     in_missing("<")},
    {"> followed by a pipe has no target",
     "a>|b",
     Stop::kOutput,
     kRefused,
     {},
     {},
     out_missing(">")},
    {">> followed by a pipe has no target",
     "a >>| b",
     Stop::kOutput,
     kRefused,
     {},
     {},
     out_missing(">>")},
    {"runs of two of each around nothing",
     "a<<>>b",
     Stop::kInput,
     kRefused,
     {},
     {"b"},
     in_missing("<<")},

    // Operator spacing.
    {"operators without blanks; the output goes to the last command",
     "echo a>b|cat",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}, {-1, kOpen, {"cat"}}},
     {"b"},
     ""},
    {"leading and trailing blanks", "  ls  ", Stop::kBuilt, kKept, {{0, 1, {"ls"}}}, {}, ""},
    {"blanks inside quotes are kept, runs outside are one",
     "echo \"a   b\"  c",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "a   b", "c"}}},
     {},
     ""},
    {"tabs around every operator: a tab names the file, the input and both commands",
     "\t>\t<\t|\t",
     Stop::kBuilt,
     kKept,
     {{kOpen, -1, {"\t"}}, {-1, kOpen, {"\t"}}},
     {"\t"},
     ""},
    {"quoted operators are words",
     "echo \"a|b\" 'c>d' | cat",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"echo", "a|b", "c>d"}}, {-1, 1, {"cat"}}},
     {},
     ""},
    {"a quoted stretch across two pipes",
     "a|\"b|'c\"|d",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"a"}}, {-1, -1, {"b|'c"}}, {-1, 1, {"d"}}},
     {},
     ""},
    {"quoted pipes glued to real ones",
     "'|'|'|'",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"|"}}, {-1, 1, {"|"}}},
     {},
     ""},

    // Output redirection.
    {"a redirection as the whole line makes the file and runs nothing",
     "> f",
     Stop::kBuilt,
     kKept,
     {},
     {"f"},
     ""},
    {"only redirections", "> f > g", Stop::kBuilt, kKept, {}, {"f", "g"}, ""},
    {"> as the whole line", ">", Stop::kOutput, kRefused, {}, {}, out_missing(">")},
    {"many targets: each is made, the last is kept",
     "echo a > f1 > f2 >> f3",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"f1", "f2", "f3"},
     ""},
    {"words around two targets stay arguments",
     "a > f b > g c",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"a", "b", "c"}}},
     {"f", "g"},
     ""},
    {"a redirection first, after a leading blank",
     " > f ls",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"ls"}}},
     {"f"},
     ""},
    {"a quoted | as the target is a name",
     "echo a > '|'",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"|"},
     ""},
    {"a quoted blank in the target",
     "echo a > 'my file'",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"my file"},
     ""},
    {"a quoted > in the target",
     "cat > \"a>b\"",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"cat"}}},
     {"a>b"},
     ""},
    {"a target is not expanded",
     "echo a > $HOME",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {"$HOME"},
     ""},
    {"an empty quoted target cannot be opened: the last command gets -1",
     "''>''",
     Stop::kBuilt,
     kKept,
     {{0, -1, {""}}},
     {},
     denied("")},
    {"a directory as the target",
     "echo a > .",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"echo", "a"}}},
     {},
     denied(".")},
    {"an operator word as the target",
     "echo a >> <",
     Stop::kOutput,
     kRefused,
     {},
     {},
     out_missing(">>")},
    {"a here-document operator as the target",
     "echo a > <<",
     Stop::kOutput,
     kRefused,
     {},
     {},
     out_missing(">")},
    {"the cut leaves a segment of blanks between two pipes",
     "ls | > f | wc",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"ls"}}, {-1, -1, {}}, {-1, kOpen, {"wc"}}},
     {"f"},
     ""},
    {"a very long word, then a name of 255 bytes and one of 256",
     "echo " + kLongWord + " > " + kLongestName + " > " + kTooLongName,
     Stop::kBuilt,
     kKept,
     {{0, -1, {"echo", kLongWord}}},
     {kLongestName},
     denied(kTooLongName)},
    {"the fuzzer's paths: '/' becomes '.', so a target stays in the directory",
     "echo a > /x",
     Stop::kBuilt,
     kKept,
     {{0, kOpen, {"echo", "a"}}},
     {".x"},
     ""},

    // Input redirection and here-documents.
    {"a missing input file", "cat < missing", Stop::kInput, kRefused, {}, {}, no_such("missing")},
    {"an input glued to its name", "<a", Stop::kInput, kRefused, {}, {}, no_such("a")},
    {"of two missing inputs only the first is told",
     "cat < m1 < m2",
     Stop::kInput,
     kRefused,
     {},
     {},
     no_such("m1")},
    {"a directory opens but cannot be read",
     "cat < .",
     Stop::kInput,
     kRefused,
     {},
     {},
     denied(".")},
    {"< at the end", "cat <", Stop::kInput, kRefused, {}, {}, in_missing("<")},
    {"<< without a delimiter", "cat <<", Stop::kInput, kRefused, {}, {}, in_missing("<<")},
    {"<< followed by a pipe", "cat << | wc", Stop::kInput, kRefused, {}, {}, in_missing("<<")},
    {"the output stage makes the file the input stage then reads",
     "cat > f < f",
     Stop::kBuilt,
     kKept,
     {{kOpen, kOpen, {"cat"}}},
     {"f"},
     ""},
    {"a file made before the line is refused stays",
     "echo x > out < missing",
     Stop::kInput,
     kRefused,
     {},
     {"out"},
     no_such("missing")},
    {"every input is checked before any here-document is read",
     "cat << A < f",
     Stop::kInput,
     kRefused,
     {},
     {},
     no_such("f")},
    {"a here-document", "cat << EOF", Stop::kBuilt, kKept, {{kOpen, 1, {"cat"}}}, {}, ""},
    {"a quoted delimiter keeps its quotes: the document runs to the end of input",
     "cat << 'EOF'",
     Stop::kBuilt,
     kKept,
     {{kOpen, 1, {"cat"}}},
     {},
     ""},
    {"a here-document for the first of two commands",
     "cat << EOF | cat",
     Stop::kBuilt,
     kKept,
     {{kOpen, -1, {"cat"}}, {-1, 1, {"cat"}}},
     {},
     ""},
    {"two here-documents and an output file",
     "cat << A << B > h",
     Stop::kBuilt,
     kKept,
     {{kOpen, kOpen, {"cat"}}},
     {"h"},
     ""},

    // Command building and expansion.
    {"$ alone, at a word's end, before a quote and before a blank",
     "echo $ a$ \"$\" $\"HOME\" \"$ x\"",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "$", "a$", "$", "$HOME", "$ x"}}},
     {},
     ""},
    {"$$, $$$, $? before a letter, a key that runs over a dot",
     "echo $$ $$$ $?x $HOME.x",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "", "$", "3x", ""}}},
     {},
     ""},
    {"$? twice in a word names the command", "$?$?", Stop::kBuilt, kKept, {{0, 1, {"33"}}}, {}, ""},
    {"single quotes keep a reference, double quotes do not",
     "echo '$HOME' \"$HOME\" $HOME",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "$HOME", "/home/fuzz", "/home/fuzz"}}},
     {},
     ""},
    {"a value with blanks stays one word",
     "echo $BLANKS|wc",
     Stop::kBuilt,
     kKept,
     {{0, -1, {"echo", "  a  b  "}}, {-1, 1, {"wc"}}},
     {},
     ""},
    {"a value of operators is one word, not a redirection",
     "$OPS",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"| > < >> <<"}}},
     {},
     ""},
    {"a single quote from a value opens a stretch no later quote closes",
     "echo $SINGLE$USER \"x\"",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "'fuzz", "x"}}},
     {},
     ""},
    {"quotes from a value inside double quotes",
     "echo \"$QUOTES\"",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "'\"\""}}},
     {},
     ""},
    {"a value is not expanded again",
     "echo $REF",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "$USER$?"}}},
     {},
     ""},
    {"a key runs to a double quote, over '-'",
     "echo $A-x $EMPTY\"y\" $A",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "", "y", "b=c"}}},
     {},
     ""},
    {"unset keys between set ones",
     "$Q$NOPE$USER",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"fuzz"}}},
     {},
     ""},
    {"a quoted '=' glued to a word", "x\"=\"", Stop::kBuilt, kKept, {{0, 1, {"x="}}}, {}, ""},
    {"an empty quoted word", "''", Stop::kBuilt, kKept, {{0, 1, {""}}}, {}, ""},
    {"bytes of 128 and more are ordinary",
     "echo \xe9\xff '\x80 \xa0'",
     Stop::kBuilt,
     kKept,
     {{0, 1, {"echo", "\xe9\xff", "\x80 \xa0"}}},
     {},
     ""},
};

const fs::path kSaved = fs::path(__FILE__).parent_path() / ".." / "fuzz" / "regressions";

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

        EXPECT_STREQ(stop_name(got.stop), stop_name(row.stop));
        EXPECT_EQ(got.exit_code, row.exit_code);
        EXPECT_EQ(shown(got.cmds), shown(row.cmds));
        EXPECT_EQ(got.bad_fds, 0);
        EXPECT_FALSE(got.bad_cut);
        EXPECT_EQ(walk::open_fds(3, 256), before) << "a descriptor was left open";
        EXPECT_EQ(scene.files(), row.files);
        EXPECT_EQ(shown(err.bytes), shown(row.err));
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
