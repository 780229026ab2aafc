// Large and hostile input: here-documents of every awkward size, very long lines, every byte
// value, careless parents, and what a long script leaves behind in the shell (the endless
// writers are in cases/hostile.test.sh).
#include "cases.h"
#include "cksum.h"
#include "harness.h"
#include "messages.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

// Lines of `n` bytes in all, each ending in "\n", of bytes 1 to 255. Mostly short lines, now
// and then one across the reader's 4 KiB block; never the delimiter.
std::string short_lines(std::mt19937 &rng, std::size_t n)
{
    std::string doc;
    doc.reserve(n);
    while (doc.size() < n) {
        std::size_t len = rng() % 16 == 0 ? 4000 + rng() % 200 : rng() % 100;
        len = std::min(len, n - doc.size() - 1);
        const std::size_t start = doc.size();
        for (std::size_t i = 0; i < len; i++) {
            char b = static_cast<char>(1 + rng() % 255);
            while (b == '\n')
                b = static_cast<char>(1 + rng() % 255);
            doc += b;
        }
        if (doc.compare(start, std::string::npos, "EOF") == 0)
            doc[start] = 'x';
        doc += '\n';
    }
    return doc;
}

// A document of exactly `size` bytes. With `long_line`, one line takes half of it or more:
// up to 64 KiB + 1 bytes the whole document is that one line, so the sizes around 4 KiB and
// 64 KiB give lines of those lengths.
std::string make_doc(std::size_t size, bool long_line)
{
    std::mt19937 rng(static_cast<std::uint32_t>(size * 2 + (long_line ? 1 : 0)));
    if (!long_line || size < 2)
        return short_lines(rng, size);
    const std::size_t len = std::min(size - 1, std::max(size / 2, 64 * kKiB + 1));
    const std::size_t before = (size - len - 1) / 2;
    std::string doc = short_lines(rng, before);
    for (std::size_t i = 0; i < len; i++)
        doc += static_cast<char>('!' + i % 94);
    doc += '\n';
    return doc + short_lines(rng, size - doc.size());
}

// The document written into a file by one command and piped into cksum by another; with
// only_cksum, just the second.
e2e::Case doc_case(const std::string &name, const std::string &doc, bool only_cksum = false)
{
    e2e::Case c{name, "", e2e::cksum_line(doc) + "done\n", "", 0};
    c.script = "cat << EOF | cksum\n" + doc + "EOF\necho done\n";
    if (!only_cksum) {
        c.script = "cat << EOF > out\n" + doc + "EOF\n" + c.script;
        c.after = {{"out", doc}};
    }
    c.opt.timeout_ms = 100000;
    return c;
}

// Numbered lines of varying length, so a lost, doubled or moved piece shows.
std::string numbered_lines(std::size_t at_least)
{
    std::string doc;
    doc.reserve(at_least + 256);
    for (std::size_t i = 0; doc.size() < at_least; i++)
        doc += "line " + std::to_string(i) + " " +
               std::string(i % 97, static_cast<char>('a' + i % 26)) + "\n";
    return doc;
}

// A small /bin/sh script that starts the shell the way a careless parent might; `body` runs
// it, with the shell's path in place of @SHELL@.
class Launcher
{
  public:
    explicit Launcher(std::string body)
    {
        dir_ = scratch::make("tindle-launcher");
        if (dir_.empty()) {
            ADD_FAILURE() << "cannot make a directory for the launcher";
            return;
        }
        path_ = dir_ + "/launch";
        const std::string mark = "@SHELL@";
        body.replace(body.find(mark), mark.size(), std::string("'") + TINDLE_BIN + "'");
        std::ofstream f(path_);
        f << "#!/bin/sh\n" << body << "\n";
        f.close();
        if (!f || chmod(path_.c_str(), 0755) != 0)
            ADD_FAILURE() << "cannot write the launcher " << path_;
    }
    ~Launcher()
    {
        if (!dir_.empty())
            scratch::remove_tree(dir_);
    }
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;
    const std::string &path() const
    {
        return path_;
    }

  private:
    std::string dir_, path_;
};

// GNU env does the ignoring and blocking.
std::string with_signals(const std::string &env_options)
{
    return "exec /usr/bin/env " + env_options + " @SHELL@";
}

// Megabytes a byte at a time under valgrind, for code the other cases run too.
const e2e::Labelled kAwkwardSizes("Hostile.HereDocumentsOfAwkwardSizesArriveWhole", {"slow"},
                                  "megabytes through the reader");

TEST(Hostile, HereDocumentsOfAwkwardSizesArriveWhole)
{
    std::vector<e2e::Case> rows;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, 4095 * std::size_t{1}, 4 * kKiB,
                                   4 * kKiB + 1, 64 * kKiB - 1, 64 * kKiB, 64 * kKiB + 1, kMiB})
        for (const bool long_line : {false, true}) {
            const std::string doc = make_doc(size, long_line);
            EXPECT_EQ(doc.size(), size);
            rows.push_back(doc_case(
                std::to_string(size) + " bytes" + (long_line ? ", a long line" : ""), doc));
        }
    e2e::check_all(e2e::on_file_and_pipe(rows));
}

// Far past the 64 KiB a pipe holds: a document must neither hang nor lose a byte, on its way
// into a program and into a file. A row each, so that each stays well inside the per-test
// time limit: on a pipe the shell takes a byte per read, so that nothing past the delimiter
// is consumed.
struct TenMiBRow {
    const char *name;
    std::string (*doc)();
    bool piped;
    bool only_cksum;
};

std::string numbered_10mib()
{
    return numbered_lines(10 * kMiB);
}
std::string short_lines_10mib()
{
    return make_doc(10 * kMiB, false);
}
std::string long_line_10mib()
{
    return make_doc(10 * kMiB, true);
}

// Shown in the test's listing in place of its bytes.
void PrintTo(const TenMiBRow &row, std::ostream *os)
{
    *os << row.name;
}

class TenMiB : public testing::TestWithParam<TenMiBRow>
{
};

const e2e::Labelled kTenMiB("Hostile/TenMiB.*", {"slow"}, "ten mebibytes through the reader");

TEST_P(TenMiB, HereDocumentArrivesWhole)
{
    e2e::Case c = doc_case(GetParam().name, GetParam().doc(), GetParam().only_cksum);
    c.opt.stdin_pipe = GetParam().piped;
    e2e::check(c);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, TenMiB,
    testing::Values(TenMiBRow{"NumberedLinesFromAFile", numbered_10mib, false, false},
                    // One document on a pipe: the long wait is paid once.
                    TenMiBRow{"NumberedLinesFromAPipe", numbered_10mib, true, true},
                    TenMiBRow{"ShortLinesFromAFile", short_lines_10mib, false, false},
                    TenMiBRow{"ALongLineFromAFile", long_line_10mib, false, false},
                    TenMiBRow{"ShortLinesFromAPipe", short_lines_10mib, true, false},
                    TenMiBRow{"ALongLineFromAPipe", long_line_10mib, true, false}),
    [](const testing::TestParamInfo<TenMiBRow> &info) { return std::string(info.param.name); });

// 64 KiB lines, and lines on either side of the 4 KiB the reader takes at a time.
const e2e::Labelled kLongLines("Hostile.LongLines", {"slow"}, "72 lines of up to 64 KiB");

TEST(Hostile, LongLines)
{
    // Words of varied length, the whole line exactly line_size bytes.
    auto words = [](const std::string &command, std::size_t line_size) {
        std::string line = command;
        for (std::size_t i = 0; line.size() < line_size; i++)
            line += " w" + std::string(i % 7, static_cast<char>('a' + i % 26)) + std::to_string(i);
        line.resize(line_size);
        if (line.back() == ' ')
            line.back() = 'z';
        return line;
    };
    // The line, then a line that shows the shell read on after it.
    std::vector<e2e::Case> rows;
    auto row = [&rows](const std::string &name, const std::string &line, const std::string &out) {
        rows.push_back({name, line + "\necho next\n", out + "\nnext\n", "", 0});
    };
    for (const std::size_t size :
         {4095 * std::size_t{1}, 4 * kKiB, 4 * kKiB + 1, 64 * kKiB - 1, 64 * kKiB, 64 * kKiB + 1})
        for (const std::string command : {"echo", "/bin/echo"}) {
            const std::string name = std::to_string(size) + " bytes, " + command;
            const std::string many = words(command, size);
            row(name + " of many words", many, many.substr(command.size() + 1));
            const std::string one(size - command.size() - 1, 'q');
            row(name + " of one word", command + " " + one, one);
            const std::string quoted = words("x", size - command.size() - 3);
            row(name + " of one double-quoted word with blanks", command + " \"" + quoted + "\"",
                quoted);
        }
    e2e::check_all(e2e::on_file_and_pipe(rows));
}

TEST(Hostile, EveryByteValueOnOneLine)
{
    // Bytes 1 to 255 but the line end in one word: single quotes around all of them except
    // the single quote itself, which goes in double quotes between the two stretches.
    std::string before, after;
    for (int b = 1; b < '\''; b++)
        if (b != '\n')
            before += static_cast<char>(b);
    for (int b = '\'' + 1; b < 256; b++)
        after += static_cast<char>(b);
    const std::string word = "'" + before + "'\"'\"'" + after + "'";
    const std::string bytes = before + "'" + after;
    ASSERT_EQ(bytes.size(), 254U);
    // Unquoted, every byte but the quotes, '$', the operators, the blank and the line end.
    std::string plain;
    for (int b = 1; b < 256; b++)
        if (std::string("'\"$|<> \n").find(static_cast<char>(b)) == std::string::npos)
            plain += static_cast<char>(b);
    ASSERT_EQ(plain.size(), 247U);
    std::vector<e2e::Case> rows;
    for (const std::string command : {"echo", "/bin/echo"})
        rows.push_back({command,
                        command + " " + word + "\n" + command + " x" + word + " " + word + "\n" +
                            command + " " + plain + "\n",
                        bytes + "\nx" + bytes + " " + bytes + "\n" + plain + "\n", "", 0});
    e2e::check_all(e2e::on_file_and_pipe(rows));
}

// A program gets the signals as the shell was started with them, as in bash: what was
// ignored stays ignored (nohup works), but for the keys, which are at their default; nothing
// is blocked.
TEST(Hostile, ProgramsGetTheSignalsTheShellWasStartedWith)
{
    const std::string grep = "grep -E '^(SigBlk|SigIgn)' /proc/self/status";
    const std::string clean = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n";
    const std::vector<e2e::Case> cases = {
        {"alone", grep + "\n", clean, "", 0},
        {"first of a pipeline", grep + " | cat\n", clean, "", 0},
        {"inside a pipeline", "echo | " + grep + " | cat\n", clean, "", 0},
        {"last of a pipeline", "echo | " + grep + "\n", clean, "", 0},
        {"after a here-document", "cat << EOF\nd\nEOF\n" + grep + "\n", "d\n" + clean, "", 0},
        {"fed by a here-document", grep + " << EOF | cat\nd\nEOF\n", clean, "", 0},
        {"after a program ended by a signal", "sh -c 'kill -INT $$'\n" + grep + "\n", clean, "", 0},
    };
    e2e::check_all(cases);
    const Launcher careless(with_signals("--ignore-signal=HUP,INT,QUIT,PIPE,TERM,CHLD,USR1 "
                                         "--block-signal=INT,QUIT,TERM,USR2,ALRM"));
    SCOPED_TRACE("started with signals ignored and blocked");
    // HUP, USR1, PIPE, TERM and CHLD: bits 0, 9, 12, 14 and 16.
    const std::string kept = "SigBlk:\t0000000000000000\nSigIgn:\t0000000000015201\n";
    std::vector<e2e::Case> started = cases;
    for (auto &c : started) {
        const auto at = c.out.find(clean);
        c.out.replace(at, clean.size(), kept);
    }
    e2e::check_all(started, careless.path());
}

// With SIGCHLD ignored the kernel would reap the programs itself and their statuses be lost.
TEST(Hostile, StatusesSurviveAnIgnoredSIGCHLD)
{
    const Launcher launcher(with_signals("--ignore-signal=CHLD"));
    e2e::check_all(
        {
            {"false", "false\necho $?\n", "1\n", "", 0},
            {"the last of a pipeline", "cat /dev/null | sh -c 'exit 7'\necho $?\n", "7\n", "", 0},
            {"ended by a signal", "sh -c 'kill -TERM $$'\necho $?\n", "143\n", "", 0},
            {"after a here-document", "cat << EOF\nd\nEOF\nfalse\necho $?\n", "d\n1\n", "", 0},
            {"the shell's own status", "sh -c 'exit 5'\n", "", "", 5},
        },
        launcher.path());
}

// Every kind of line, over and over; the shell must end up holding only 0, 1 and 2, with no
// child left but the one that looks.
// It lists /proc/<shell>/fd from outside, where valgrind's own descriptors show; --track-fds
// checks the same for every case.
const e2e::Labelled kThousandLines("Hostile.ThousandLinesLeaveNoDescriptorAndNoChild",
                                   {"no-valgrind"}, "valgrind's descriptors show in /proc");

TEST(Hostile, ThousandLinesLeaveNoDescriptorAndNoChild)
{
    const std::vector<std::string> cycle = {
        "echo a | cat | cat > f",
        "cat < f >> g",
        "cat << EOF | wc -c > h\ndoc\nEOF",
        "cat << A << B > h\nx\nA\ny\nB",
        "echo x > f < missing",
        "cat << EOF > nodir/f\nz\nEOF",
        "env | cat > /dev/null",
        "nosuch | cat",
        "yes | head -1 > /dev/null",
        "export A=1 | cat",
        "echo a > f1 > f2 >> f3",
        "exit 1 2 | cat",
        "cat < f | cat < f2 | wc -l > /dev/null",
        "sh -c 'kill -TERM $$' | cat",
        "true | false | true",
        "echo ok < f > /dev/null",
        "pwd | cat > /dev/null",
    };
    const std::string cycle_err = msg::no_such("missing") + msg::denied("nodir/f") +
                                  msg::not_found("nosuch") + msg::kExitTooMany;
    std::string one_cycle;
    for (const auto &line : cycle)
        one_cycle += line + "\n";
    const auto cycle_lines =
        static_cast<std::size_t>(std::count(one_cycle.begin(), one_cycle.end(), '\n'));
    std::string script, err;
    std::size_t lines = 0;
    for (; lines + cycle_lines <= 1000; lines += cycle_lines) {
        script += one_cycle;
        err += cycle_err;
    }
    for (; lines < 1000; lines++)
        script += "true\n";
    script += "sh -c 'ls /proc/$PPID/fd'\n";
    script += "sh -c 'for p in /proc/[0-9]*; do [ $p = /proc/$$ ] && continue; "
              "while read k v r; do [ \"$k\" = State: ] && s=\"$v $r\"; "
              "[ \"$k\" = PPid: ] && [ \"$v\" = $PPID ] && echo \"child ${p#/proc/}: $s\"; "
              "done < $p/status; done 2> /dev/null; echo no other child'\n";
    e2e::Case c{"a thousand lines", script, "0\n1\n2\nno other child\n", err, 0};
    c.opt.timeout_ms = 100000;
    e2e::check_all(e2e::on_file_and_pipe({c}));
}

// Standard input handed over non-blocking, its writer a line behind: an empty pipe is not
// the end of the script, for the shell nor for a here-document.
TEST(Hostile, NonBlockingStandardInputIsWaitedFor)
{
    const Launcher slow(
        "while IFS= read -r line; do printf '%s\\n' \"$line\"; sleep 0.2; done | "
        "/usr/bin/perl -e 'use Fcntl; fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | "
        "O_NONBLOCK) or exit 125; exec {$ARGV[0]} @ARGV' @SHELL@");
    e2e::check_all({{"lines and a here-document",
                     "echo a\ncat << EOF\nd1\nd2\nEOF\necho b\nexit 4\n", "a\nd1\nd2\nb\n", "", 4}},
                   slow.path());
}

} // namespace
