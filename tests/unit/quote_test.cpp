// Quote-aware text primitives: quote state, split, replacement, shifting,
// quote removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "line.h"
#include "line_reference.h"

using line_test::shown;

namespace
{

// The state at n is the one reached after the first n bytes: 0 outside quotes, 1 inside single
// ones, 2 inside double ones. An opening quote therefore still counts as outside and a closing one
// as inside: in a'b c'd the quotes at 1 and 5 give 0 and 1. A backslash escapes nothing, and a
// quote of the other kind inside a pair is plain text.
TEST(QuoteTextState, EachPositionAndPastTheEnd)
{
    struct Row {
        std::string text;
        // Entries beyond the length repeat the state at the end of the text, so an unclosed quote
        // stays open there.
        std::vector<int> states; // for n = 0, 1, ... (past the end included)
    };
    const std::vector<Row> rows = {
        {"a'b c'd", {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"a\"b'c\"d", {0, 0, 2, 2, 2, 2, 0, 0, 0}},
        {"\"'\"", {0, 2, 2, 0, 0}},
        {"'\"'\"", {0, 1, 1, 0, 2, 2}},
        {"'ab", {0, 1, 1, 1, 1, 1}},
        {"x\"", {0, 0, 2, 2, 2}},
        {"''", {0, 1, 0, 0}},
        {"", {0, 0}},
        {"a\\'b'", {0, 0, 0, 1, 1, 0}},
    };
    for (const Row &row : rows) {
        for (size_t n = 0; n < row.states.size(); n++) {
            SCOPED_TRACE(shown(row.text) + " n=" + std::to_string(n));
            EXPECT_EQ(ox_is_in_quote(row.text.c_str(), n), row.states[n]);
        }
    }
    // The largest size_t: the scan has to stop at the terminator, as counting up to n would run
    // far out of the buffer.
    EXPECT_EQ(ox_is_in_quote("'a", static_cast<size_t>(-1)), 1);
}

TEST(QuoteTextCopy, ExactlyNBytesAndNoTerminator)
{
    // The x filling shows which bytes the copy touched, and that no terminator was added after
    // them.
    char dst[8];
    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(ox_strncpy(dst, "abc", 0), 0u);
    EXPECT_EQ(std::string(dst, 8), "xxxxxxxx");

    // No terminator at the end and a NUL in the middle: the copy goes by count alone, where the
    // library's strncpy would stop at the NUL and pad with zeros.
    const char src[] = {'a', '\0', 'b', 'c'};
    EXPECT_EQ(ox_strncpy(dst, src, 4), 4u);
    // The length is given because a string built from the bare literal would end at its NUL.
    EXPECT_EQ(std::string(dst, 8), std::string("a\0bcxxxx", 8));

    std::memset(dst, 'x', sizeof dst);
    EXPECT_EQ(ox_strncpy(dst, "hello", 2), 2u);
    EXPECT_EQ(std::string(dst, 8), "hexxxxxx");
}

TEST(QuoteTextReplace, SpanReplacedByFill)
{
    // The bytes from start up to but not including stop give way to fill: a$HOMEb with 1 and 6
    // keeps "a" and "b" around "/h". With start equal to stop nothing is removed and fill is
    // inserted, at the very end too (abc, 3, 3). Quotes have no meaning here.
    struct Row {
        std::string str, fill;
        size_t start, stop;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"a$HOMEb", "/h", 1, 6, "a/hb"},
        {"ab", " ", 1, 1, "a b"},
        {"$$x", "", 0, 2, "x"},
        {"abc", "de", 3, 3, "abcde"},
        {"abcdef", "", 1, 4, "aef"},
        {"", "x", 0, 0, "x"},
        {"", "", 0, 0, ""},
        {"abc", "XYZW", 0, 3, "XYZW"},
        {"abc", "-", 0, 0, "-abc"},
        {"a'b c'd", "Q", 1, 6, "aQd"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(shown(row.str) + " [" + std::to_string(row.start) + ", " +
                     std::to_string(row.stop) + ") by " + shown(row.fill));
        const std::string str = row.str;
        const std::string fill = row.fill;
        char *out = ox_strreplace(str.c_str(), fill.c_str(), row.start, row.stop);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), row.expected);
        EXPECT_EQ(str, row.str);
        EXPECT_EQ(fill, row.fill);
        // The result is a new heap string that the caller owns, even when it is empty.
        free(out);
    }
}

TEST(QuoteTextFindByte, FirstIndexOrMinusOne)
{
    // Quotes hide nothing from this search, so ab'= finds the = at 3. Unlike strchr, a search for
    // the NUL byte gives -1 and not the index of the terminator.
    struct Row {
        std::string str;
        char c;
        ssize_t expected;
    };
    const std::vector<Row> rows = {
        {"a=b=c", '=', 1}, {"a=b=c", 'x', -1}, {"=x", '=', 0},     {"abc", '\0', -1},
        {"", 'a', -1},     {"ab'=", '=', 3},   {"x\"=\"", '=', 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(shown(row.str) + " c=" + std::to_string(row.c));
        EXPECT_EQ(ox_strnchr(row.str.c_str(), row.c), row.expected);
    }
}

struct SplitRow {
    char sep;
    std::string text;
    std::vector<std::string> segments;
};

// One table serves both the split and the count, so the two cannot drift apart. Runs of separators
// give no empty segments, quotes stay in the segments, an unclosed quote holds the rest of the
// text, and only the given separator cuts: a tab stays inside a segment when splitting on spaces.
const std::vector<SplitRow> &split_rows()
{
    static const std::vector<SplitRow> rows = {
        {' ', "a'b c'd e", {"a'b c'd", "e"}},
        {' ', "  ls   -l  ", {"ls", "-l"}},
        {'|', "echo \"x | y\" | wc", {"echo \"x | y\" ", " wc"}},
        {'|', "|a||b|", {"a", "b"}},
        {' ', "''", {"''"}},
        {' ', "a 'b c", {"a", "'b c"}},
        {' ', "", {}},
        {' ', "   ", {}},
        {'|', "", {}},
        {' ', "echo 'a b'  c", {"echo", "'a b'", "c"}},
        {'|', "||", {}},
        {'|', " | | ", {" ", " ", " "}},
        {'|', "a|'|'|b", {"a", "'|'", "b"}},
        {' ', "a\tb c", {"a\tb", "c"}},
        {' ', "\"a 'b\" c'd e'", {"\"a 'b\"", "c'd e'"}},
        {' ', "x\"a b\"y'c d'z w", {"x\"a b\"y'c d'z", "w"}},
        {'|', "a|\"b|'c\"|d", {"a", "\"b|'c\"", "d"}},
        {'|', "'a|b", {"'a|b"}},
    };
    return rows;
}

TEST(QuoteTextSplit, SegmentsOutsideQuotes)
{
    for (const SplitRow &row : split_rows()) {
        SCOPED_TRACE(std::string("sep ") + row.sep + " " + shown(row.text));
        bool ok = false;
        const std::vector<std::string> got =
            line_test::table(ox_split_quoted(row.text.c_str(), row.sep), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, row.segments);
        // The reference model is held to the same written-out rows, so a mistake shared by it and
        // the shell's function still shows.
        EXPECT_EQ(line_ref::split_quoted(row.text.c_str(), row.sep), row.segments);
    }
    // Null text gives a null table, whereas empty text gives a table that holds just its end
    // marker.
    EXPECT_EQ(ox_split_quoted(nullptr, ' '), nullptr);
}

TEST(QuoteTextSplit, EmptyTextGivesOnlyTheNullEntry)
{
    char **tab = ox_split_quoted("", ' ');
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab[0], nullptr);
    ox_freer_tab(tab);
}

// The count must equal the number of segments without the closing null entry, so text of
// separators alone counts 0.
TEST(QuoteTextSegmentCount, CountsWhatTheSplitGives)
{
    for (const SplitRow &row : split_rows()) {
        SCOPED_TRACE(std::string("sep ") + row.sep + " " + shown(row.text));
        EXPECT_EQ(ox_seglen_quoted(row.text.c_str(), row.sep), row.segments.size());
        EXPECT_EQ(line_ref::seglen_quoted(row.text.c_str(), row.sep), row.segments.size());
    }
}

// A shift of -k drops k bytes from the front, up to the whole length (abcd by -4 is empty). A drop
// longer than the text, such as ab by -3, changes nothing, and neither does zero or a positive
// shift.
TEST(QuoteTextShift, DropsFromTheFrontOnlyWhenNegative)
{
    struct Row {
        std::string str;
        int shift;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"abcd", -1, "bcd"}, {"abcd", -2, "cd"}, {"abcd", -4, ""}, {"abcd", 3, "abcd"},
        {"abcd", 0, "abcd"}, {"a", -1, ""},      {"ab", -3, "ab"}, {"", -1, ""},
        {"", 0, ""},         {"'a'", -1, "a'"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(shown(row.str) + " shift " + std::to_string(row.shift));
        // The edit is made in place, so each row gets a writable buffer of its own, exactly as
        // long as the text and its terminator.
        std::vector<char> buf(row.str.begin(), row.str.end());
        buf.push_back('\0');
        ox_strshift(buf.data(), row.shift);
        EXPECT_EQ(std::string(buf.data()), row.expected);
    }
}

// Each quote pairs with the next one of its kind, and what lies between is kept as it is. In
// 'a"'b"c" the single pair goes first and leaves its inner " as text, then the pair around c goes:
// a"bc. A quote with no partner stays, and in 'a"b"c it keeps the double pair after it as well.
TEST(QuoteTextRemover, MatchingPairsLeftToRight)
{
    struct Row {
        std::string before, after;
    };
    const std::vector<Row> rows = {
        {"a'b c'd", "ab cd"},     {"'a\"b'", "a\"b"},
        {"\"it's\"", "it's"},     {"'a\"'b\"c\"", "a\"bc"},
        {"\"a\"'b'", "ab"},       {"''", ""},
        {"\"\"\"\"", ""},         {"a''b", "ab"},
        {"x'y", "x'y"},           {"'a'b'c", "ab'c"},
        {"'a\"b\"c", "'a\"b\"c"}, {"''abc'd'", "abcd"},
        {"\"'\"", "'"},           {"", ""},
        {"plain", "plain"},       {"\"a'b\"'c\"d'", "a'bc\"d"},
        {"'x'\"", "x\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(shown(row.before));
        std::vector<char> buf(row.before.begin(), row.before.end());
        buf.push_back('\0');
        // The buffer passed in is also the return value; nothing new is allocated for the caller
        // to free.
        EXPECT_EQ(ox_quote_remover(buf.data()), buf.data());
        EXPECT_EQ(std::string(buf.data()), row.after);
        EXPECT_EQ(line_ref::quote_remover(row.before), row.after);
    }
}

// Empty text counts as blank, but a tab does not, nor does a pair of quotes with nothing between
// them.
TEST(QuoteTextBlank, OnlySpacesAreBlank)
{
    struct Row {
        std::string str;
        int expected;
    };
    const std::vector<Row> rows = {
        {"", 1}, {"   ", 1}, {" ", 1}, {"\t", 0}, {" \t ", 0}, {" a ", 0}, {"''", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(shown(row.str));
        EXPECT_EQ(ox_str_is_empty(row.str.c_str()), row.expected);
    }
}

} // namespace
