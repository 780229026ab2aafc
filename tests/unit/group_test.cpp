// Groups: the worked examples, a plain reference that finds the groups level by level (as the
// shell once did, in time that grows with the square of the depth) on every short line, and
// lines of 100,000 levels.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line.h"

namespace
{

struct Found {
    size_t open, close;
    bool pipe_last; // its own pipeline ends with a pipe
};

bool is_op(char c)
{
    return c == '|' || c == '<' || c == '>';
}

// The closing parenthesis of the one at open, counting every parenthesis outside quotes; npos
// when it has none before end.
size_t match(const std::string &line, size_t open, size_t end)
{
    size_t depth = 0;
    char quote = 0;
    for (size_t i = open; i < end; i++) {
        const char c = line[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            depth++;
        } else if (c == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// From `from`, blanks and redirections (an operator run, blanks, a word that may be empty) up
// to end or a '|' outside quotes: where they stop, or npos when something else comes first.
size_t tail(const std::string &line, size_t from, size_t end)
{
    size_t i = from;
    for (;;) {
        while (i < end && line[i] == ' ')
            i++;
        if (i == end || line[i] == '|')
            return i;
        if (line[i] != '<' && line[i] != '>')
            return std::string::npos;
        while (i < end && (line[i] == '<' || line[i] == '>'))
            i++;
        while (i < end && line[i] == ' ')
            i++;
        char quote = 0;
        while (i < end && (quote != 0 || (line[i] != ' ' && !is_op(line[i])))) {
            if (quote != 0 && line[i] == quote)
                quote = 0;
            else if (quote == 0 && (line[i] == '\'' || line[i] == '"'))
                quote = line[i];
            i++;
        }
    }
}

bool blank(const std::string &line, size_t from, size_t end)
{
    for (size_t i = from; i < end; i++)
        if (line[i] != ' ')
            return false;
    return true;
}

// The pipeline of a group, inside (from, end): each command that is a group itself is found,
// with what it holds. Whether this pipeline ends with a pipe.
bool region(const std::string &line, size_t from, size_t end, std::vector<Found> &found)
{
    bool pipe_last = false;
    size_t i = from;
    while (i < end) {
        while (i < end && line[i] == ' ')
            i++;
        if (i == end)
            break;
        if (line[i] == '|') {
            pipe_last = true;
            i++;
            continue;
        }
        pipe_last = false;
        if (line[i] == '(') {
            const size_t close = match(line, i, end);
            const size_t stop = close == std::string::npos ? close : tail(line, close + 1, end);
            if (close != std::string::npos && !blank(line, i + 1, close) &&
                stop != std::string::npos) {
                std::vector<Found> inner;
                const bool inner_pipe_last = region(line, i + 1, close, inner);
                found.push_back({i, close, inner_pipe_last});
                found.insert(found.end(), inner.begin(), inner.end());
                i = stop;
                continue;
            }
        }
        // An ordinary command: up to the next pipe outside quotes.
        char quote = 0;
        while (i < end && (quote != 0 || line[i] != '|')) {
            if (quote != 0 && line[i] == quote)
                quote = 0;
            else if (quote == 0 && (line[i] == '\'' || line[i] == '"'))
                quote = line[i];
            i++;
        }
    }
    return pipe_last;
}

// What ox_group_open should make of the line, and the line after it.
int reference(std::string &line)
{
    size_t open = 0;
    while (open < line.size() && line[open] == ' ')
        open++;
    if (open == line.size() || line[open] != '(')
        return kGroupNone;
    const size_t close = match(line, open, line.size());
    if (close == std::string::npos || blank(line, open + 1, close) ||
        tail(line, close + 1, line.size()) != line.size())
        return kGroupNone;
    std::vector<Found> found;
    found.push_back({open, close, region(line, open + 1, close, found)});
    bool pipe_last = false;
    for (const Found &f : found) {
        line[f.open] = ' ';
        line[f.close] = ' ';
        pipe_last = pipe_last || f.pipe_last;
    }
    return pipe_last ? kGroupPipeLast : kGroup;
}

int group_open(std::string &line)
{
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    const int verdict = ox_group_open(buf.data());
    line = buf.data();
    return verdict;
}

struct Row {
    std::string line;
    int verdict;
    std::string after;
};

const std::vector<Row> kRows = {
    {"(cmd) < in > out", kGroup, " cmd  < in > out"},
    {"(sort)<in>out", kGroup, " sort <in>out"},
    {"  ( a | b )  ", kGroup, "    a | b    "},
    {"((sort) > x) < in > y", kGroup, "  sort  > x  < in > y"},
    {"(echo ')' \"(\")", kGroup, " echo ')' \"(\" "},
    {"(a) > 'b c' >\"d\"e", kGroup, " a  > 'b c' >\"d\"e"},
    {"(a) >", kGroup, " a  >"},
    {"(a) > 'b", kGroup, " a  > 'b"},
    {"(a) b", kGroupNone, "(a) b"},
    {"(a) | b", kGroupNone, "(a) | b"},
    {"(a) > f | b", kGroupNone, "(a) > f | b"},
    {"()", kGroupNone, "()"},
    {"( )", kGroupNone, "( )"},
    {"(a", kGroupNone, "(a"},
    {"(a))", kGroupNone, "(a))"},
    {"'(a)'", kGroupNone, "'(a)'"},
    {"x (a)", kGroupNone, "x (a)"},
    // A pipe at the end of a pipeline inside, also when a redirection follows the group.
    {"(a |)", kGroupPipeLast, " a | "},
    {"(a |) > f", kGroupPipeLast, " a |  > f"},
    {"((a) |) > f", kGroupPipeLast, "  a  |  > f"},
    {"((a |) > f) > g", kGroupPipeLast, "  a |  > f  > g"},
    {"(| a)", kGroup, " | a "},
    // Groups that are commands of a group's pipeline.
    {"(a | (b))", kGroup, " a |  b  "},
    {"((a) | b)", kGroup, "  a  | b "},
    {"((a) < i | ( b | (c) ) > f | (d))", kGroup, "  a  < i |   b |  c    > f |  d  "},
    {"(a | (b) c)", kGroup, " a | (b) c "},
    {"(a | ( ))", kGroup, " a | ( ) "},
    {"(a | (b)", kGroupNone, "(a | (b)"},
    {"((b)) x", kGroupNone, "((b)) x"},
    {"a | (b)", kGroupNone, "a | (b)"},
    {"(a (b | (c)) d)", kGroup, " a (b | (c)) d "},
};

TEST(Group, WorkedExamples)
{
    for (const Row &row : kRows) {
        SCOPED_TRACE("line \"" + row.line + "\"");
        std::string line = row.line;
        EXPECT_EQ(group_open(line), row.verdict);
        EXPECT_EQ(line, row.after);
        std::string by_reference = row.line;
        EXPECT_EQ(reference(by_reference), row.verdict) << "the reference";
        EXPECT_EQ(by_reference, row.after) << "the reference";
    }
}

// Every line of up to 7 bytes of the characters that matter, and random longer ones.
TEST(Group, AgreesWithTheReference)
{
    const std::string alphabet = "() |>a'";
    std::vector<std::string> lines;
    std::vector<std::string> level = {""};
    for (size_t len = 1; len <= 7; len++) {
        std::vector<std::string> next;
        for (const std::string &s : level)
            for (const char c : alphabet)
                next.push_back(s + c);
        lines.insert(lines.end(), next.begin(), next.end());
        level = std::move(next);
    }
    std::mt19937 rng(27);
    const std::string wide = "(((   )))|<>ab'\"";
    for (int n = 0; n < 200000; n++) {
        std::string s = "(";
        const size_t len = 1 + rng() % 30;
        for (size_t i = 0; i < len; i++)
            s += wide[rng() % wide.size()];
        lines.push_back(s);
    }
    size_t groups = 0;
    for (const std::string &line : lines) {
        std::string got = line;
        std::string want = line;
        const int verdict = group_open(got);
        ASSERT_EQ(verdict, reference(want)) << "line \"" << line << "\"";
        ASSERT_EQ(got, want) << "line \"" << line << "\"";
        groups += verdict != kGroupNone;
    }
    EXPECT_GT(groups, 1000U);
}

// 100,000 levels, in every shape: nested alone, each level a pipeline whose last command is
// the next level, a pipe at the very bottom, and a word after the top that undoes them all.
TEST(Group, AHundredThousandLevels)
{
    constexpr size_t kLevels = 100000;
    const std::string opens(kLevels, '(');
    const std::string closes(kLevels, ')');
    const std::string blanks(kLevels, ' ');
    struct Deep {
        const char *shape;
        std::string line;
        int verdict;
        std::string after;
    };
    std::string piped;
    std::string piped_after;
    for (size_t i = 0; i < kLevels; i++) {
        piped += "(a | ";
        piped_after += " a | ";
    }
    const Deep rows[] = {
        {"nested", opens + "echo a" + closes + " > f", kGroup, blanks + "echo a" + blanks + " > f"},
        {"a pipeline at each level", piped + "b" + closes, kGroup, piped_after + "b" + blanks},
        {"a pipe at the bottom", opens + "a |" + closes + " > f", kGroupPipeLast,
         blanks + "a |" + blanks + " > f"},
        {"a word after the top", opens + "a" + closes + " x", kGroupNone,
         opens + "a" + closes + " x"},
        {"one closing parenthesis short", opens + "a" + closes.substr(1), kGroupNone,
         opens + "a" + closes.substr(1)},
    };
    for (const Deep &row : rows) {
        SCOPED_TRACE(row.shape);
        std::string line = row.line;
        EXPECT_EQ(group_open(line), row.verdict);
        EXPECT_TRUE(line == row.after) << "the line differs";
    }
}

} // namespace
