// Operator spacing: every worked example, checked on the shell's normaliser
// and on the slow reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "line.h"
#include "line_reference.h"
#include "ox_capture.h"

using line_test::shown;

namespace
{

struct Row {
    std::string line, normalised;
};

// Built once on the first call and then shared by the tests, so a new row is checked against the
// shell's normaliser and the reference alike. Only the space is merged as a blank: "a\t \tb" comes
// back unchanged, and "echo\t>f" gains a space beside its tab.
const std::vector<Row> &rows()
{
    static const std::vector<Row> table = {
        {"echo a>b|cat", "echo a > b | cat"},
        {"cat<in>out", "cat < in > out"},
        {"cat < in > out", "cat < in > out"},
        {"cat  <  in  >  out", "cat < in > out"},
        {"cat<<eof", "cat << eof"},
        {"a>>b", "a >> b"},
        {"a<>b", "a < > b"},
        {"a>|b", "a > | b"},
        {"ls -l|wc -l", "ls -l | wc -l"},
        {"\"a\">f", "\"a\" > f"},
        {"echo \"a>b\"|cat", "echo \"a>b\" | cat"},
        {"echo '>'", "echo '>'"},
        {"x|'y'|z", "x | 'y' | z"},
        {"echo a   b", "echo a b"},
        {"echo \"a   b\"", "echo \"a   b\""},
        {"echo \"a   b\"  c", "echo \"a   b\" c"},
        {"echo \"a|b>c\"", "echo \"a|b>c\""},
        {"echo \"a\">'f'", "echo \"a\" > 'f'"},
        {"   ls", " ls"},
        {"ls   ", "ls"},
        {">f", "> f"},
        {"echo >", "echo >"},
        {">>", ">>"},
        {">", ">"},
        {"a", "a"},
        {"   ", " "},
        {"", " "},
        {"echo\t>f", "echo\t > f"},
        {"a\t\t>b", "a\t\t > b"},
        {"a>\tb", "a > \tb"},
        {"a\t \tb", "a\t \tb"},
        {"<<eof cat", "<< eof cat"},
        {"cat|>out", "cat | > out"},
        {"'a'>\"b\"", "'a' > \"b\""},
        {"  a  |  b  ", " a | b"},
        {"echo '  x  '   >   f", "echo '  x  ' > f"},
        {"a<<>>b", "a << >> b"},
        {"a >  b", "a > b"},
        {"\"x\"|\"y\"", "\"x\" | \"y\""},
        {"echo 'it''s'>>log", "echo 'it''s' >> log"},
        {"a'|'b", "a'|'b"},
    };
    return table;
}

TEST(OperatorSpacing, WorkedExamples)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(shown(row.line));
        const std::string before = row.line;
        char *out = ox_normalizer(before.c_str());
        // Fatal, because building a std::string from a null pointer below is undefined. The checks
        // after it are not fatal, so free still runs when they fail.
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), row.normalised);
        // before is the very buffer the normaliser was given, so this catches a write into its
        // input.
        EXPECT_EQ(before, row.line);
        free(out);
    }
}

// The slow reference must give the same results, or comparing with it
// proves nothing.
TEST(OperatorSpacing, ReferenceAgreesWithTheExamples)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(shown(row.line));
        EXPECT_EQ(line_ref::normalizer(row.line.c_str()), row.normalised);
    }
}

// A line that passes the syntax check never ends with a blank and never
// keeps two blanks in a row outside quotes.
TEST(OperatorSpacing, NoTrailingOrDoubledBlankOutsideQuotes)
{
    for (const Row &row : rows()) {
        // The rows "" and "   " normalise to a single space, which would fail the check on the
        // last character.
        if (ox_str_is_empty(row.line.c_str()))
            continue;
        SCOPED_TRACE(shown(row.line));
        char *out = ox_normalizer(row.line.c_str());
        ASSERT_NE(out, nullptr);
        // Copied and freed ahead of ASSERT_FALSE, which returns from the test on failure and would
        // leak out.
        const std::string got(out);
        free(out);
        ASSERT_FALSE(got.empty());
        EXPECT_NE(got.back(), ' ');
        // Starts at 1 because each step looks back at i - 1.
        for (size_t i = 1; i < got.size(); i++) {
            if (ox_is_in_quote(got.c_str(), i) == 0) {
                EXPECT_FALSE(got[i] == ' ' && got[i - 1] == ' ') << "at " << i;
            }
        }
    }
}

// A megabyte line goes through in one piece: operators spaced, the quoted
// stretch kept byte for byte.
TEST(OperatorSpacing, LongLine)
{
    // 131072 units of four bytes give 524288 bytes, and the quoted stretch adds as many again plus
    // its two quotes.
    const size_t units = 1 << 17;
    std::string line;
    std::string expected;
    for (size_t i = 0; i < units; i++) {
        line += "x>y ";
        expected += i ? " x > y" : "x > y";
    }
    std::string quoted = "'";
    for (size_t i = 0; i < units; i++)
        quoted += "a  |";
    quoted += "'";
    // The last unit already ends in a space, so three spaces precede the quote and must shrink to
    // one.
    line += "  " + quoted + "|wc";
    expected += " " + quoted + " | wc";

    char *out = ox_normalizer(line.c_str());
    ASSERT_NE(out, nullptr);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both megabyte strings.
    EXPECT_TRUE(std::string(out) == expected);
    free(out);

    t_data data{};
    // Starts at -1 so that a lambda that never ran cannot pass for the expected 0.
    int result = -1;
    EXPECT_EQ(ox_capture_fd(2, [&] { result = ox_syntatic_verif(&data, line.c_str()); }).bytes, "");
    EXPECT_EQ(result, 0);
    // Only the pipe before wc splits the line; the 131072 pipes between quotes do not.
    EXPECT_EQ(ox_seglen_quoted(line.c_str(), '|'), 2u);
    // Each "x>y" is one segment and the quoted stretch with "|wc" is the last; runs of spaces add
    // no empty segments.
    EXPECT_EQ(ox_seglen_quoted(line.c_str(), ' '), units + 1);
}

} // namespace
