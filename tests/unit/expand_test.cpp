// Expansion of $ references in one word, and the status text behind $?.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmds.h"
#include "env.h"
#include "expand_reference.h"
#include "ox_capture.h"
#include "shell.h"

namespace
{

// A t_data over its own environment list and status text.
class Shell
{
  public:
    explicit Shell(const ExpandReferenceEnv &env)
    {
        std::vector<std::string> strings;
        for (const auto &[key, value] : env.vars)
            strings.push_back(key + "=" + value);
        // The strings are all in place before their addresses are taken, because a growing vector
        // could move the bytes the table points to. Both vectors are gone when the constructor
        // returns.
        std::vector<char *> table;
        for (std::string &s : strings)
            table.push_back(s.data());
        table.push_back(nullptr);
        data_.env = init_env(table.data());
        data_.exit_code_str = strdup(env.status.c_str());
    }
    ~Shell()
    {
        ox_lstclear(data_.env, env_del);
        free(data_.env);
        free(data_.exit_code_str);
    }
    // A copy would share the list and the status text, and both destructors would free them.
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    t_data *data()
    {
        return &data_;
    }

    // Expanded word; "<null>" when the expansion failed.
    std::string Expand(const std::string &word)
    {
        char *out = ox_env_filler(&data_, word.c_str());
        if (out == nullptr)
            return "<null>";
        std::string text = out;
        free(out);
        return text;
    }

  private:
    t_data data_{};
};

const ExpandReferenceEnv kWorked = {{{"HOME", "/home/u"}, {"USER", "bob"}, {"Q", "it's"}}, "127"};

struct Row {
    const char *word;
    const char *expected;
};

// A key runs up to a space, a $ or a double quote, so $HOME/bin looks up HOME/bin, and '$USER'
// inside double quotes looks up USER', both unset and thus empty. $? takes one character, so $?x
// gives 127x. $$ looks up the key $, also unset: $$HOME leaves HOME.
const std::vector<Row> kWorkedRows = {
    {"$HOME", "/home/u"},
    {"\"$HOME\"", "\"/home/u\""},
    {"'$HOME'", "'$HOME'"},
    {"a$USER", "abob"},
    {"$HOME$USER", "/home/ubob"},
    {"$USER\"x\"", "bob\"x\""},
    {"'$USER'$USER", "'$USER'bob"},
    {"$HOME/bin", ""},
    {"x$NOPE-y", "x"},
    {"$'HOME'", ""},
    {"\"'$USER'\"", "\"'\""},
    {"$?", "127"},
    {"$?x", "127x"},
    {"$?$?", "127127"},
    {"x$??", "x127?"},
    {"$", "$"},
    {"a$", "a$"},
    {"\"$\"", "\"$\""},
    {"\"$ x\"", "\"$ x\""},
    {"$\"HOME\"", "$\"HOME\""},
    {"$$", ""},
    {"$$HOME", "HOME"},
    {"$$$", "$"},
    {"$$$$", ""},
    {"$USER.txt", ""},
    {"", ""},
    {"plain", "plain"},
    {"'a'$USER'b'", "'a'"},
    {"\"a'$USER'\"", "\"a'\""},
    {"\"$USER\"'$USER'\"$USER\"", "\"bob\"'$USER'\"bob\""},
    {"'unclosed $USER", "'unclosed $USER"},
    // A value's single quote opens a stretch for the rest of the word, but
    // a reference right behind the value is still expanded.
    {"$Q$USER", "it'sbob"},
    {"$Q\"x\"", "it's\"x\""},
    {"$Q\"x$USER\"", "it's\"x$USER\""},
    {"$Q'$USER", "bob"}, // key Q'
    {"$Q\"$USER\"", "it's\"$USER\""},
    {"$Q$NOPE$USER", "it'sbob"},
    {"\"$Q\"$USER", "\"it's\"bob"},
};

TEST(Expansion, WorkedExamples)
{
    Shell shell(kWorked);
    for (const Row &row : kWorkedRows) {
        SCOPED_TRACE(std::string("word [") + row.word + "]");
        EXPECT_EQ(shell.Expand(row.word), row.expected);
    }
}

TEST(Expansion, ValuesAreNeverRescanned)
{
    const ExpandReferenceEnv env = {{{"V", "$USER"},
                                     {"USER", "bob"},
                                     {"SP", "a b | c"},
                                     {"$", "pid"},
                                     {"HOME/bin", "hb"},
                                     {"DQ", "\"$USER"}},
                                    "0"};
    Shell shell(env);
    // $DQ'$USER' takes the keys DQ' and USER', both unset, so nothing is left. With a double quote
    // behind $DQ the value goes in, its own double quote opens a stretch that the word's next one
    // closes, and the single quotes then keep $USER as written.
    const std::vector<Row> rows = {
        {"$V", "$USER"},
        {"$V$V", "$USER$USER"},
        {"$SP", "a b | c"},
        {"$$", "pid"},
        {"$$$", "pid$"},
        {"$HOME/bin", "hb"},
        {"$DQ$USER", "\"$USERbob"},
        {"$DQ'$USER'", ""},
        {"$DQ\"'$USER'\"", "\"$USER\"'$USER'\""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("word [") + row.word + "]");
        EXPECT_EQ(shell.Expand(row.word), row.expected);
    }
}

// The reference is held to the hand-written results too, so that the random comparison below rests
// on more than two expansions agreeing.
TEST(Expansion, MatchesReferenceOnWorkedExamples)
{
    for (const Row &row : kWorkedRows) {
        SCOPED_TRACE(std::string("word [") + row.word + "]");
        EXPECT_EQ(expand_reference(kWorked, row.word), row.expected);
    }
}

TEST(Expansion, MatchesReferenceOnRandomWords)
{
    const std::vector<std::string> word_parts = {"a", "$",    "?",    "'", "\"",
                                                 "/", "HOME", "USER", "Q"};
    const std::vector<std::string> value_parts = {"a", "'", "\"", "$", "?", " ", "/", "USER"};
    // Some keys sit at the edge of the key rule: HOME/ and a' can be reached because a slash and a
    // single quote do not end a key, $ is reached by $$, and ?a must stay unused since $? stops
    // after the question mark.
    const std::vector<std::string> keys = {"HOME", "USER", "Q", "a", "$", "HOME/", "a'", "?a"};
    std::mt19937 rng(20240611);
    auto pick = [&rng](const std::vector<std::string> &from, size_t max_parts) {
        std::string out;
        const size_t parts = std::uniform_int_distribution<size_t>(0, max_parts)(rng);
        for (size_t i = 0; i < parts; i++)
            out += from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
        return out;
    };
    for (int round = 0; round < 40; round++) {
        ExpandReferenceEnv env;
        for (const std::string &key : keys) {
            // Each key is left unset about one time in four, which brings in lookups that find
            // nothing.
            if (rng() % 4 != 0)
                env.vars[key] = pick(value_parts, 4);
        }
        env.status = pick(value_parts, 3);
        Shell shell(env);
        for (int n = 0; n < 250; n++) {
            const std::string word = pick(word_parts, 14);
            // The trace carries the whole environment, since a failing word can only be replayed
            // with the values of its round.
            std::string trace = "word [" + word + "] status [" + env.status + "]";
            for (const auto &[key, value] : env.vars)
                trace += " " + key + "=[" + value + "]";
            SCOPED_TRACE(trace);
            ASSERT_EQ(shell.Expand(word), expand_reference(env, word));
        }
    }
}

TEST(Expansion, LongWordsStayExact)
{
    // Many references and growth far beyond the word's own length.
    const ExpandReferenceEnv env = {{{"L", std::string(300, 'x') + "'"}, {"U", "u"}}, "7"};
    Shell shell(env);
    // Each $L value ends in a single quote that stays open until the next $?' closes it, so the
    // "$U" and $? in between stay as written. The 67 $L turn the 600-byte word into 67 * 301 + 466
    // = 20633 bytes.
    std::string word;
    for (int i = 0; i < 200; i++)
        word += (i % 3 == 0) ? "$L" : (i % 3 == 1 ? "\"$U\"" : "$?'");
    EXPECT_EQ(shell.Expand(word), expand_reference(env, word));
}

TEST(Expansion, InputWordIsLeftAlone)
{
    Shell shell(kWorked);
    const std::string word = "a\"$USER\"'$HOME'$?";
    // A writable copy with its own terminator, so that a write to the input would show in the
    // comparison below.
    std::vector<char> copy(word.begin(), word.end());
    copy.push_back('\0');
    char *out = ox_env_filler(shell.data(), copy.data());
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "a\"bob\"'$HOME'127");
    EXPECT_NE(out, copy.data());
    EXPECT_EQ(std::string(copy.data()), word);
    free(out);
}

TEST(Expansion, NullStatusTextFailsSilently)
{
    Shell shell(kWorked);
    free(shell.data()->exit_code_str);
    // Set to null so that the destructor does not free the same text a second time.
    shell.data()->exit_code_str = nullptr;
    struct Case {
        const char *word;
        bool fails;
    };
    // a$USER$? puts the failing reference behind one that works; '$?' and $USER do not need the
    // status text and must still succeed.
    const std::vector<Case> cases = {
        {"$?", true}, {"a$USER$?", true}, {"'$?'", false}, {"$USER", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        std::string result;
        const OxWritten err = ox_capture_fd(2, [&] {
            result = shell.Expand(c.word);
            return 0;
        });
        EXPECT_EQ(result == "<null>", c.fails) << result;
        EXPECT_EQ(err.bytes, "");
    }
}

TEST(StatusText, RendersExitCode)
{
    struct Case {
        int code;
        const char *text;
    };
    // INT_MIN is the edge: its magnitude, 2147483648, is one more than INT_MAX, so negating it as
    // an int would overflow.
    const std::vector<Case> cases = {{0, "0"},
                                     {1, "1"},
                                     {127, "127"},
                                     {255, "255"},
                                     {-5, "-5"},
                                     {INT_MIN, "-2147483648"},
                                     {INT_MAX, "2147483647"}};
    // One t_data goes through all the cases, so each call after the first starts with the previous
    // text in place; the test itself frees only the last one.
    t_data data{};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        data.exit_code = c.code;
        EXPECT_EQ(ox_gen_exit_code_var(&data), 0);
        ASSERT_NE(data.exit_code_str, nullptr);
        EXPECT_STREQ(data.exit_code_str, c.text);
    }
    free(data.exit_code_str);
}

} // namespace
