// The shell's linear line routines against the slow reference: a table of
// chosen lines, every short line over a small alphabet, and random lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "line.h"
#include "line_reference.h"
#include "ox_capture.h"
#include "redir.h"

using line_test::shown;

namespace
{

const std::string kAlphabet = "a \t'\"|<>$";

struct Verdict {
    int result;
    int exit_code;
    std::string message;
};

Verdict check_with(int (*verif)(t_data *, const char *), const std::string &line)
{
    t_data data{};
    data.exit_code = 5;
    int result = -1;
    const std::string message =
        ox_capture_fd(2, [&] { result = verif(&data, line.c_str()); }).bytes;
    return {result, data.exit_code, message};
}

// Compares every routine that has both ways on one line.
void compare(const std::string &line)
{
    SCOPED_TRACE(shown(line));
    const char *str = line.c_str();
    for (size_t n = 0; n <= line.size() + 1; n++)
        EXPECT_EQ(ox_is_in_quote(str, n), line_ref::quote_state(line, n)) << "position " << n;
    for (const char sep : {' ', '|'}) {
        SCOPED_TRACE(std::string("sep ") + sep);
        bool ok = false;
        const std::vector<std::string> got = line_test::table(ox_split_quoted(str, sep), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(got, line_ref::split_quoted(str, sep));
        EXPECT_EQ(ox_seglen_quoted(str, sep), line_ref::seglen_quoted(str, sep));
    }

    // The word positions the redirection stages walk are the blank split.
    t_word *words = ox_words(str);
    ASSERT_NE(words, nullptr);
    std::vector<std::string> viewed;
    for (size_t i = 0; words[i].len != 0; i++)
        viewed.push_back(line.substr(words[i].start, words[i].len));
    free(words);
    EXPECT_EQ(viewed, line_ref::split_quoted(str, ' '));

    const Verdict got = check_with(ox_syntatic_verif, line);
    const Verdict want = check_with(line_ref::syntatic_verif, line);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.exit_code, want.exit_code);
    EXPECT_EQ(got.message, want.message);

    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    EXPECT_EQ(std::string(ox_quote_remover(buf.data())), line_ref::quote_remover(line));

    // The spacer is only ever given lines whose quotes are closed.
    if (line_ref::quote_state(line, line.size()) != 0)
        return;
    const std::string normalised = line_ref::normalizer(str);
    char *out = ox_normalizer(str);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out), normalised);
    free(out);
    // A normalised line is its own normal form: the shell gives such lines back
    // without the passes, and must agree with the reference on them too.
    char *again = ox_normalizer(normalised.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again), line_ref::normalizer(normalised.c_str()))
        << "normalising " << shown(normalised) << " again";
    free(again);

    // The cut works on normalised lines, on their word table as the stages make it.
    for (const char op : {'>', '<'}) {
        std::vector<char> cut(normalised.begin(), normalised.end());
        cut.push_back('\0');
        t_word *words = ox_words(cut.data());
        ASSERT_NE(words, nullptr);
        ox_cut_words(cut.data(), op, words);
        free(words);
        EXPECT_EQ(std::string(cut.data()), line_ref::cut_redirections(normalised, op))
            << "cut at " << op << " of " << shown(normalised);
    }
}

TEST(LineReference, ChosenLines)
{
    const std::vector<std::string> lines = {
        "",
        " ",
        "\t",
        "echo a>b|cat",
        "cat  <  in  >  out",
        "a<>b",
        "<<>>||",
        "|||",
        ">>>>",
        "| cat",
        "cat |",
        "'a'|\"b\"",
        "\"'\"|'\"'",
        "echo 'a",
        "a 'b c",
        "'a\"'b\"c\"",
        "  ls  ",
        "$a|$'b'>\"$c\"",
        "\t>\t<\t|\t",
        "a''|''b",
        "'|'|'|'",
        " | | ",
        "a|'|'|b",
        "''>''",
        "x>>>'y'",
        "\"a b\"   'c  d'  >f",
    };
    for (const std::string &line : lines)
        compare(line);
}

// Every line of up to four characters over the alphabet.
TEST(LineReference, EveryShortLine)
{
    std::vector<std::string> level = {""};
    for (int len = 0; len <= 4; len++) {
        std::vector<std::string> next;
        for (const std::string &line : level) {
            compare(line);
            if (::testing::Test::HasFailure())
                return;
            for (const char ch : kAlphabet)
                next.push_back(line + ch);
        }
        level = std::move(next);
    }
}

TEST(LineReference, RandomLines)
{
    std::mt19937 gen(20240611u);
    std::uniform_int_distribution<size_t> length(0, 40);
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
    for (int n = 0; n < 4000; n++) {
        std::string line;
        const size_t len = length(gen);
        for (size_t i = 0; i < len; i++)
            line += kAlphabet[pick(gen)];
        compare(line);
        // Closing an open stretch gives the spacer a line of the same shape.
        const int state = line_ref::quote_state(line, line.size());
        if (state != 0)
            compare(line + (state == 1 ? '\'' : '"'));
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
