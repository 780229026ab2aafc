// Completion's reading of the line (where the word starts, whether it names a command, its
// literal text), its writing of names, which the shell's own stages must read back, and
// the names it finds: sorted once, each once, typed from the directory's listing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "complete.h"
#include "edit.h"
#include "execution.h"
#include "scratch.h"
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

std::string shown_all(const std::vector<std::string> &texts)
{
    std::string s;
    for (const auto &t : texts)
        s += shown(t) + " ";
    return s;
}

// ox_sort_unique on heap copies of texts (it releases the duplicates): what it kept, in
// its order.
std::vector<std::string> sorted(const std::vector<std::string> &texts, size_t shared)
{
    std::vector<char *> tab;
    for (const auto &t : texts)
        tab.push_back(strdup(t.c_str()));
    size_t n = tab.size();
    EXPECT_EQ(ox_sort_unique(tab.data(), &n, shared), 0);
    std::vector<std::string> kept;
    for (size_t i = 0; i < n; ++i) {
        kept.push_back(tab[i]);
        free(tab[i]);
    }
    return kept;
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

// Readline lists the names in this order and counts them as they are given: the order of
// bytes read unsigned, each text once.
TEST(CompleteSort, TextsInByteOrderEachOnce)
{
    const struct {
        std::vector<std::string> texts;
        size_t shared; // bytes every text begins with
        std::vector<std::string> order;
    } rows[] = {
        {{}, 0, {}},
        {{"a"}, 0, {"a"}},
        {{"b", "c", "a"}, 0, {"a", "b", "c"}},
        {{"a", "a"}, 0, {"a"}},
        {{"x", "y", "x", "y", "x", "x"}, 0, {"x", "y"}},
        // Unsigned bytes: a byte from 0x80 sorts after ASCII, unlike ox_strcmp's order.
        {{"\xc3\xa9", "z", "Z", "_", "a"}, 0, {"Z", "_", "a", "z", "\xc3\xa9"}},
        {{"\xff", "\x80", "\x7f", "\x01"}, 0, {"\x01", "\x7f", "\x80", "\xff"}},
        // A text sorts before every longer one it begins.
        {{"abcd", "ab", "abc", ""}, 0, {"", "ab", "abc", "abcd"}},
        // Alike for the 8 bytes after what they share, and on past them.
        {{"f0123456789b", "f0123456789a", "f01234567", "f0123456789a", "f012345678"},
         1,
         {"f01234567", "f012345678", "f0123456789a", "f0123456789b"}},
        {{"abcdefgh", "abcdefgh", "abcdefg", "abcdefghi"}, 0, {"abcdefg", "abcdefgh", "abcdefghi"}},
        {{"dir/b", "dir/a/", "dir/", "dir/a"}, 4, {"dir/", "dir/a", "dir/a/", "dir/b"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(shown_all(row.texts));
        EXPECT_EQ(sorted(row.texts, row.shared), row.order);
    }
}

// Many texts, many of them twice or more, with long common runs: the same as the standard
// library's order (std::string compares bytes unsigned) and its set.
TEST(CompleteSort, ManyTextsAsTheStandardSetHasThem)
{
    std::mt19937 draw(28);
    const std::string letters = "ab_Z0\x7f\x80\xc3\xa9\xff";
    for (const size_t count : {2u, 3u, 17u, 1000u, 20000u}) {
        std::vector<std::string> texts;
        for (size_t i = 0; i < count; ++i) {
            std::string t = "pre";
            const size_t len = draw() % 14;
            for (size_t k = 0; k < len; ++k)
                t += letters[draw() % letters.size()];
            texts.push_back(t);
        }
        // Repeats, far apart and side by side.
        for (size_t i = 0; i < count / 3; ++i)
            texts.push_back(texts[draw() % texts.size()]);
        std::shuffle(texts.begin(), texts.end(), draw);
        const std::set<std::string> want(texts.begin(), texts.end());
        SCOPED_TRACE(count);
        EXPECT_EQ(sorted(texts, 3), std::vector<std::string>(want.begin(), want.end()));
    }
}

// A directory of one of each kind of entry, and links to them.
class CompleteEntry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(dir_, "");
        std::ofstream(dir_ + "/file").flush();
        std::ofstream(dir_ + "/prog") << "#!/bin/sh\n";
        ASSERT_EQ(chmod((dir_ + "/prog").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir_ + "/dir").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0644), 0);
        const std::pair<std::string, std::string> links[] = {
            {"to-dir", "dir"},   {"to-to-dir", "to-dir"}, {"to-prog", "prog"},
            {"to-file", "file"}, {"dangling", "nowhere"}, {"to-outside", "/"},
        };
        for (const auto &[link, to] : links)
            ASSERT_EQ(symlink(to.c_str(), (dir_ + "/" + link).c_str()), 0);
        fd_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
        DIR *d = opendir(dir_.c_str());
        ASSERT_NE(d, nullptr);
        for (const dirent *e = readdir(d); e != nullptr; e = readdir(d))
            listed_[e->d_name] = e->d_type;
        closedir(d);
    }
    void TearDown() override
    {
        if (fd_ >= 0)
            close(fd_);
        scratch::remove_tree(dir_);
    }

    const std::string dir_ = scratch::make("tindle-entries");
    int fd_ = -1;
    std::map<std::string, unsigned char> listed_; // name -> d_type, as readdir gave it
};

TEST_F(CompleteEntry, ALinkOrAnUnknownTypeIsTheFileItNames)
{
    const struct {
        std::string name;
        bool dir;
        bool program;
    } rows[] = {
        {"file", false, false},      {"prog", false, true},    {"dir", true, false},
        {"fifo", false, false},      {"to-dir", true, false},  {"to-to-dir", true, false},
        {"to-outside", true, false}, {"to-prog", false, true}, {"to-file", false, false},
        {"dangling", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(listed_.count(row.name), 1u);
        // As the directory lists it, and as a file system that gives no type does.
        for (const unsigned char type :
             {listed_[row.name], static_cast<unsigned char>(DT_UNKNOWN)}) {
            SCOPED_TRACE(static_cast<int>(type));
            EXPECT_EQ(ox_entry_is_dir(fd_, row.name.c_str(), type), row.dir);
            EXPECT_EQ(ox_entry_is_program(fd_, row.name.c_str(), type), row.program);
        }
        // What the program lookup itself says of the path.
        EXPECT_EQ(ox_is_program((dir_ + "/" + row.name).c_str()) != 0, row.program);
    }
}

// A type the listing gives is taken as it is: only a link or an unknown type costs a look
// at the file.
TEST_F(CompleteEntry, ATypeTheListingGivesIsTakenAsItIs)
{
    EXPECT_FALSE(ox_entry_is_dir(fd_, "dir", DT_REG));
    EXPECT_TRUE(ox_entry_is_dir(fd_, "file", DT_DIR));
    EXPECT_FALSE(ox_entry_is_program(fd_, "prog", DT_DIR));
    EXPECT_TRUE(ox_entry_is_program(fd_, "dir", DT_REG));
}

// The names a list shows: each made visible in place, and the number changed, by which
// Readline sorts them again or not.
TEST(CompleteVisible, OnlyNamesThatShowOtherwiseChange)
{
    const char *const saved = getenv("LC_ALL");
    const std::optional<std::string> before =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    const struct {
        std::string locale;
        std::vector<std::string> names;
        std::vector<std::string> shown;
    } rows[] = {
        {"C", {"plain", "a b", "~x"}, {"plain", "a b", "~x"}},
        {"C", {"a\x01", "aB", "t\tb\x7f"}, {"a^A", "aB", "t^Ib^?"}},
        {"C", {"\xc3\xa9t\xc3\xa9", "ab\x9b"}, {"M-CM-)tM-CM-)", "abM-^["}},
        {"C.UTF-8", {"\xc3\xa9t\xc3\xa9", "ok"}, {"\xc3\xa9t\xc3\xa9", "ok"}},
        {"C.UTF-8", {"ad\xc2\x9b", "o\xc0\xafk", "\xe2\x82"}, {"adM-BM-^[", "oM-@M-/k", "M-bM-^B"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale + " " + shown_all(row.names));
        setenv("LC_ALL", row.locale.c_str(), 1);
        std::vector<char *> tab;
        for (const auto &n : row.names)
            tab.push_back(strdup(n.c_str()));
        const std::vector<char *> was = tab;
        long changed = 0;
        for (size_t i = 0; i < row.names.size(); ++i)
            changed += row.names[i] != row.shown[i];
        EXPECT_EQ(ox_visible_tab(tab.data(), tab.size()), changed);
        for (size_t i = 0; i < tab.size(); ++i) {
            EXPECT_EQ(std::string(tab[i]), row.shown[i]);
            // A name that shows as it is stays where it was.
            if (row.names[i] == row.shown[i]) {
                EXPECT_EQ(tab[i], was[i]);
            }
            free(tab[i]);
        }
    }
    if (before)
        setenv("LC_ALL", before->c_str(), 1);
    else
        unsetenv("LC_ALL");
}

} // namespace
