// Syntax check of the typed line: each rejection with its exact message and
// status 2, and the lines that must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line.h"
#include "line_reference.h"
#include "messages.h"
#include "ox_capture.h"

using line_test::shown;

namespace
{

using msg::kPipe;
using msg::kQuote;
using msg::too_many;

struct Row {
    std::string line;
    int rejected;
    std::string message;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> table = {
        // Empty and blank lines: rejected, silently.
        {"", 1, ""},
        {"   ", 1, ""},
        {"\t", 0, ""},
        {"\t\t", 0, ""},
        // Quotes.
        {"echo 'a", 1, kQuote},
        {"echo \"a", 1, kQuote},
        {"echo \"it's\"", 0, ""},
        {"echo 'a\" |", 1, kQuote},
        {"'", 1, kQuote},
        {"| 'a", 1, kQuote},
        {">>> \"", 1, kQuote},
        {"''", 0, ""},
        // Pipes.
        {"| cat", 1, kPipe},
        {"cat |", 1, kPipe},
        {"ls |   ", 1, kPipe},
        {"cat | | wc", 1, kPipe},
        {"cat || wc", 1, kPipe},
        {"|||", 1, kPipe},
        {"|", 1, kPipe},
        {"'a' |", 1, kPipe},
        {"cat |wc", 0, ""},
        {"a|b|c", 0, ""},
        {"cat | > out", 0, ""},
        {"< in | cat", 0, ""},
        {"cat | ''", 0, ""},
        {"'' | cat", 0, ""},
        {"x | '|'", 0, ""},
        {"echo \"|\"", 0, ""},
        {"echo '|' | cat", 0, ""},
        {"\t|\t", 0, ""},
        {"cat |\t", 0, ""},
        {"\"'\" | x", 0, ""},
        // The pipe check runs before the run check.
        {"echo >>> |", 1, kPipe},
        {"||| >>>", 1, kPipe},
        // Runs of operator characters.
        {"cat >>> f", 1, too_many('>')},
        {"echo a >>> f", 1, too_many('>')},
        {"cat <<<<f", 1, too_many('<')},
        {"<<<", 1, too_many('<')},
        {"a >> b <<< c", 1, too_many('<')},
        {"cat >> f", 0, ""},
        {"cat << eof", 0, ""},
        {"cat > > f", 0, ""},
        {"cat <> f", 0, ""},
        {"cat >< f", 0, ""},
        {"a <<> b", 0, ""},
        {"a >| b", 0, ""},
        {"a >>| b", 0, ""},
        {"echo '>>>'", 0, ""},
        {"echo \">>>\"<<x", 0, ""},
        {">", 0, ""},
        {"a\t>>>", 1, too_many('>')},
    };
    return table;
}

TEST(SyntaxCheck, RejectionsAndTheirMessages)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(shown(row.line));
        t_data data{};
        data.exit_code = 7;
        int result = -1;
        const std::string err =
            ox_capture_fd(2, [&] { result = ox_syntatic_verif(&data, row.line.c_str()); }).bytes;
        EXPECT_EQ(result, row.rejected);
        EXPECT_EQ(err, row.message);
        // The line handler gives a rejected line its status.
        EXPECT_EQ(data.exit_code, 7);
    }
}

// The slow reference must agree with the same table, or comparing with it
// proves nothing.
TEST(SyntaxCheck, ReferenceAgreesWithTheTable)
{
    for (const Row &row : rows()) {
        SCOPED_TRACE(shown(row.line));
        t_data data{};
        data.exit_code = 7;
        int result = -1;
        const std::string err = ox_capture_fd(2, [&] {
                                    result = line_ref::syntatic_verif(&data, row.line.c_str());
                                }).bytes;
        EXPECT_EQ(result, row.rejected);
        EXPECT_EQ(err, row.message);
        // The line handler gives a rejected line its status.
        EXPECT_EQ(data.exit_code, 7);
    }
}

TEST(SyntaxCheck, EmptyVerifMatchesBlankTest)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 1}, {"    ", 1}, {"\t", 0}, {" a", 0}, {" ' '", 0},
    };
    for (const auto &[line, expected] : cases) {
        SCOPED_TRACE(shown(line));
        EXPECT_EQ(
            ox_capture_fd(2, [&] { EXPECT_EQ(ox_empty_verif(line.c_str()), expected); }).bytes, "");
    }
}

} // namespace
