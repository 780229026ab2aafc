// Completion's reading of the line (where the word starts, whether it names a command, its
// literal text) and its writing of names, which the shell's own stages must read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "complete.h"
#include "shell.h"
#include "stage_walk.h"
#include "visible.h"

namespace
{

std::string shown(const std::string &s)
{
    return "\"" + text::visible(s, false) + "\"";
}

std::string taken(char *text)
{
    std::string s = text != nullptr ? text : "(null)";
    free(text);
    return s;
}

TEST(CompleteWord, StartsAfterTheLastBlankOrOperatorOutsideQuotes)
{
    const struct {
        std::string line;
        size_t start;
        int kind;
    } rows[] = {
        {"", 0, kCompleteCommand},
        {"ec", 0, kCompleteCommand},
        {"echo ", 5, kCompleteFile},
        {"echo a", 5, kCompleteFile},
        {"echo a b", 7, kCompleteFile},
        {"echo a|gr", 7, kCompleteCommand},
        {"echo a | gr", 9, kCompleteCommand},
        {"echo a |", 8, kCompleteCommand},
        {"cat<in", 4, kCompleteFile},
        {"cat <in", 5, kCompleteFile},
        {"cat < in", 6, kCompleteFile},
        {"cat >> o", 7, kCompleteFile},
        {"cat << E", 7, kCompleteFile},
        // After a redirection and its word, the command is still to come.
        {"< in ca", 5, kCompleteCommand},
        {"> out", 2, kCompleteFile},
        {">out x", 5, kCompleteCommand},
        {"cat << EOF | w", 13, kCompleteCommand},
        // Blanks and operators inside quotes are part of the word.
        {"cat 'my fi", 4, kCompleteFile},
        {"cat \"a|b", 4, kCompleteFile},
        {"'a b'c\"d e", 0, kCompleteCommand},
        {"echo x|'my pro", 7, kCompleteCommand},
        {"x'|'y", 0, kCompleteCommand},
        {"echo \"it's", 5, kCompleteFile},
        // A backslash is an ordinary character; a tab is no blank.
        {"echo a\\ b", 8, kCompleteFile},
        {"echo\tx", 0, kCompleteCommand},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(shown(row.line));
        size_t start = 99;
        EXPECT_EQ(ox_completion_word(row.line.c_str(), row.line.size(), &start), row.kind);
        EXPECT_EQ(start, row.start);
    }
    // Only what comes before end counts.
    size_t start = 99;
    EXPECT_EQ(ox_completion_word("cat fi | wc", 6, &start), kCompleteFile);
    EXPECT_EQ(start, 4u);
}

TEST(CompleteWord, LiteralTextIsTheWordWithItsQuotesRemoved)
{
    const struct {
        std::string word;
        std::string literal;
    } rows[] = {
        {"plain", "plain"},
        {"'my fi", "my fi"},
        {"\"my fi", "my fi"},
        {"'a b'\"c\"d", "a bcd"},
        {"\"it's", "it's"},
        {"'a\"b'", "a\"b"},
        {"a'b'c'", "abc"},
        {"''", ""},
        {"\"", ""},
        // Nothing but quotes is taken away: no escapes, no ~, no expansion.
        {"a\\b", "a\\b"},
        {"~/x", "~/x"},
        {"$HOME", "$HOME"},
        {"'$HOME'", "$HOME"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(shown(row.word));
        EXPECT_EQ(taken(ox_unquote(row.word.c_str(), row.word.size())), row.literal);
    }
    EXPECT_EQ(taken(ox_unquote("'ab'cd", 3)), "ab");
}

// Standard input holds what the stages may read, put back afterwards.
class CompleteQuote : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_in_ = dup(0);
        ASSERT_EQ(walk::install_stdin(), 0);
    }
    void TearDown() override
    {
        dup2(saved_in_, 0);
        close(saved_in_);
    }

  private:
    int saved_in_ = -1;
};

TEST_F(CompleteQuote, TheShellReadsTheNameBackAsOneWord)
{
    const struct {
        std::string name;
        std::string form;
    } rows[] = {
        {"plain.txt", "plain.txt"},
        {"a\\b", "a\\b"},
        {"~/x", "~/x"},
        {"a\tb", "a\tb"},
        {"dir/", "dir/"},
        {"my file", "'my file'"},
        {" lead", "' lead'"},
        {"a|b", "'a|b'"},
        {"a<b", "'a<b'"},
        {"a>>b", "'a>>b'"},
        {"a<<b", "'a<<b'"},
        {"$USER", "'$USER'"},
        {"a$", "'a$'"},
        {"a\"b", "'a\"b'"},
        {"it's", "\"it's\""},
        {"it's a | b", "\"it's a | b\""},
        {"'", "\"'\""},
        {"a'b\"c", "'a'\"'\"'b\"c'"},
        {"a'$USER", "'a'\"'\"'$USER'"},
        {"''$", "\"''\"'$'"},
        {"'a'", "\"'a'\""},
        {"'a'$", "\"'\"'a'\"'\"'$'"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(shown(row.name));
        const std::string form = taken(ox_quote_word(row.name.c_str()));
        EXPECT_EQ(form, row.form);
        const walk::Result r = walk::run_line("echo " + form);
        ASSERT_EQ(r.verdict, kLineReady);
        ASSERT_EQ(r.cmds.size(), 1u);
        EXPECT_EQ(r.cmds[0].args, (std::vector<std::string>{"echo", row.name}));
    }
}

} // namespace
