// The end of a history file that holds its last lines, read back from the file's end in
// growing blocks: a table of line forms, then files of every size against a model that
// splits the whole file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "history.h"

namespace
{

struct Kept {
    std::string text; // from where the last lines start to the end of the file
    bool more;
    bool operator==(const Kept &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Kept &k)
{
    return os << "{"
              << testing::PrintToString(k.text.size() > 200 ? k.text.substr(0, 200) + "..."
                                                            : k.text)
              << " (" << k.text.size() << " bytes), more " << k.more << "}";
}

// What ox_history_tail finds in a file holding `file`.
Kept tail_of(fixtures::Scratch &dir, const std::string &file, int n)
{
    dir.file("hist", file, 0600);
    const int fd = open("hist", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    t_history_tail tail;
    const int err = ox_history_tail(fd, static_cast<off_t>(file.size()), n, &tail);
    close(fd);
    EXPECT_EQ(err, 0);
    if (err != 0)
        return {"", false};
    EXPECT_LE(tail.keep, tail.len);
    EXPECT_LE(tail.len, file.size());
    // The bytes read are the end of the file.
    EXPECT_EQ(std::string(tail.text, tail.len), file.substr(file.size() - tail.len));
    EXPECT_EQ(tail.text[tail.len], '\0');
    Kept k{std::string(tail.text + tail.keep, tail.len - tail.keep), tail.more};
    free(tail.text);
    return k;
}

// The same from the whole file: its lines, a blank one (a carriage return alone is blank)
// counting for none.
Kept model(const std::string &file, int n)
{
    std::vector<std::size_t> starts;
    std::size_t begin = 0;
    while (begin < file.size()) {
        std::size_t end = file.find('\n', begin);
        if (end == std::string::npos)
            end = file.size();
        std::size_t size = end - begin;
        if (size > 0 && file[end - 1] == '\r')
            size--;
        if (size > 0)
            starts.push_back(begin);
        begin = end + 1;
    }
    const std::size_t lines = starts.size();
    const std::size_t want = static_cast<std::size_t>(n);
    std::size_t keep = file.size();
    if (want > 0 && lines > 0)
        keep = starts[lines > want ? lines - want : 0];
    return {file.substr(keep), lines > want};
}

std::string numbered(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; i++)
        s += "echo n" + std::to_string(i) + "\n";
    return s;
}

TEST(HistoryTail, FindsWhereTheLastLinesStart)
{
    const std::string big = numbered(1, 100000);
    const std::string wide(200 * 1024, 'w');
    const struct {
        std::string what;
        std::string file;
        int n;
        Kept kept;
    } rows[] = {
        {"an empty file", "", 3, {"", false}},
        {"fewer lines than kept", "a\nb\n", 3, {"a\nb\n", false}},
        {"as many", "a\nb\nc\n", 3, {"a\nb\nc\n", false}},
        {"one more", "a\nb\nc\nd\n", 3, {"b\nc\nd\n", true}},
        {"no line end at the end", "a\nb\nc", 2, {"b\nc", true}},
        {"blank lines count for none", "a\n\nb\n\n\nc\n\n", 2, {"b\n\n\nc\n\n", true}},
        {"blank lines only before the kept", "\n\na\nb\n", 2, {"a\nb\n", false}},
        {"carriage returns; one alone is blank", "a\r\n\r\nb\r\n", 1, {"b\r\n", true}},
        {"none kept", "a\nb\n", 0, {"", true}},
        {"none kept of blank lines", "\n\r\n", 0, {"", false}},
        {"many lines, the last", big, 1, {"echo n100000\n", true}},
        {"many lines, past the first block", big, 20000, {numbered(80001, 100000), true}},
        {"many lines, all but one", big, 99999, {numbered(2, 100000), true}},
        {"many lines, all", big, 100000, {big, false}},
        {"many lines, more kept than there are", big, 2000000, {big, false}},
        {"a line longer than the first block, before the kept", wide + "\ny\n", 1, {"y\n", true}},
        {"a line longer than the first block, kept",
         "x\n" + wide + "\ny\n",
         2,
         {wide + "\ny\n", true}},
        {"a line longer than the first block, the whole file", wide, 1, {wide, false}},
    };
    fixtures::Scratch dir;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what + ", " + std::to_string(row.n) + " kept");
        EXPECT_EQ(model(row.file, row.n), row.kept);
        EXPECT_EQ(tail_of(dir, row.file, row.n), row.kept);
    }
}

// Files of lines of every length (some across the blocks read, blank ones, carriage returns),
// with and without an end to the last line, and numbers kept around the number of lines.
TEST(HistoryTail, AgreesWithTheWholeFileSplitIntoLines)
{
    std::mt19937 rng(20261225);
    fixtures::Scratch dir;
    for (int round = 0; round < 60; round++) {
        std::string file;
        const int lines = static_cast<int>(rng() % 3000);
        for (int i = 0; i < lines; i++) {
            const unsigned pick = rng() % 100;
            const std::size_t len = pick < 10   ? 0
                                    : pick < 90 ? rng() % 60
                                    : pick < 99 ? rng() % 3000
                                                : 60000 + rng() % 100000;
            file += std::string(len, static_cast<char>('a' + rng() % 26));
            if (rng() % 20 == 0)
                file += '\r';
            file += '\n';
        }
        if (rng() % 2 == 0)
            file += "open end";
        const int n_choices[] = {0, 1, lines / 2, lines - 1, lines, lines + 1, 1000};
        for (const int n : n_choices) {
            if (n < 0)
                continue;
            SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(lines) +
                         " lines, " + std::to_string(file.size()) + " bytes, " + std::to_string(n) +
                         " kept");
            EXPECT_EQ(tail_of(dir, file, n), model(file, n));
        }
    }
}

} // namespace
