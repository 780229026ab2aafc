// The runner itself, driven with /bin/sh so that it is known to work before any table that
// relies on it is read.
#include "cases.h"
#include "cksum.h"
#include "harness.h"
#include "scratch.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace
{

// Runs a script under /bin/sh through the same e2e::run that the tables use. `opt` is taken by
// value, so setting its binary leaves the caller's options alone. The returned Run owns the
// scratch directory: in sh(...)->r.out the directory goes at the end of the full expression, so a
// test that needs it afterwards must keep the Run in a variable.
std::unique_ptr<e2e::Run> sh(const std::string &script, e2e::Options opt = {})
{
    opt.binary = "/bin/sh";
    return e2e::run(script, opt);
}

TEST(Harness, SeparatesOutputsAndStatus)
{
    // Each stream gets its own text and the status is neither 0 nor 1, so swapped or merged
    // streams, or a status reduced to success or failure, would show.
    const auto run = sh("echo out\necho err >&2\nexit 7\n");
    EXPECT_EQ(run->r.out, "out\n");
    EXPECT_EQ(run->r.err, "err\n");
    EXPECT_EQ(run->r.status, 7);
    EXPECT_FALSE(run->r.timed_out);
}

TEST(Harness, StatusAfterSignal)
{
    // $$ is the shell's own process id, so the shell itself dies of the signal and never reaches
    // an exit code: 128 + 9 = 137 here, 128 + 15 = 143 below.
    EXPECT_EQ(sh("kill -9 $$\n")->r.status, 128 + 9);
    EXPECT_EQ(sh("kill -15 $$\n")->r.status, 128 + 15);
}

// The first command fills standard error while nothing has yet come on standard output. A runner
// that read one stream to its end before turning to the other would wait for ever: the shell
// blocked on its write, the runner on its read.
TEST(Harness, LargeOutputsOnBothStreams)
{
    // Far beyond a pipe's capacity on both descriptors at once.
    const auto run = sh("head -c 3000000 /dev/zero >&2\nhead -c 2000000 /dev/zero\n"
                        "head -c 1000000 /dev/zero >&2\n");
    EXPECT_EQ(run->r.out.size(), 2000000u);
    // The two writes to standard error, one on each side of the write to standard output, add up:
    // 3000000 + 1000000.
    EXPECT_EQ(run->r.err.size(), 4000000u);
    EXPECT_EQ(run->r.status, 0);
}

TEST(Harness, TimeoutKillsTheProcessGroup)
{
    e2e::Options opt;
    // Far shorter than the script's sleep of 60 seconds, so the run can only end by the timeout.
    opt.timeout_ms = 300;
    // The child holds the output pipes too; the run can only end if it is killed as well.
    const auto run = sh("echo started\nsleep 60\n", opt);
    EXPECT_TRUE(run->r.timed_out);
    // The timeout kills with SIGKILL, and that is reported like a death by signal 9, 137. Only
    // timed_out tells it from a script that killed itself, and what was written before the kill is
    // kept.
    EXPECT_EQ(run->r.status, 128 + 9);
    EXPECT_EQ(run->r.out, "started\n");
}

TEST(Harness, StandardInputKinds)
{
    // -L makes stat follow the /dev/stdin link to what is really open there. The file holds the
    // script, so it is not empty; GNU stat would call an empty one "regular empty file".
    EXPECT_EQ(sh("stat -L -c %F /dev/stdin\n")->r.out, "regular file\n");
    e2e::Options piped;
    piped.stdin_pipe = true;
    EXPECT_EQ(sh("stat -L -c %F /dev/stdin\n", piped)->r.out, "fifo\n");
}

TEST(Harness, LargeScriptThroughAPipe)
{
    e2e::Options piped;
    piped.stdin_pipe = true;
    // 300000 lines of 2 bytes make 600000 bytes, more than a Linux pipe holds by default, so the
    // feeding must go on while the shell reads. The last line prints "done" only if the end of the
    // script arrived.
    const auto run = sh(e2e::repeat(":\n", 300000) + "echo done\n", piped);
    EXPECT_EQ(run->r.out, "done\n");
    EXPECT_EQ(run->r.status, 0);
}

TEST(Harness, ShellThatStopsReadingAPipe)
{
    e2e::Options piped;
    piped.stdin_pipe = true;
    // The shell leaves on the first line with about 1.1 million bytes (100000 lines of 11) still
    // to come. Writing to a pipe that has no reader fails with EPIPE or raises SIGPIPE; neither
    // may end the test program, hang the run or hide the shell's status 5.
    const auto run = sh("exit 5\n" + e2e::repeat("echo never\n", 100000), piped);
    EXPECT_FALSE(run->r.timed_out);
    EXPECT_EQ(run->r.out, "");
    EXPECT_EQ(run->r.status, 5);
}

// ls inherits what the shell inherited, so a descriptor that the runner let through to the shell
// would appear as one more line in this listing.
TEST(Harness, OnlyTheStandardDescriptorsAreInherited)
{
    // ls's own directory descriptor is the 3.
    EXPECT_EQ(sh("ls /proc/self/fd\n")->r.out, "0\n1\n2\n3\n");
}

TEST(Harness, DefaultEnvironment)
{
    // PWD is left out because a shell may set and export it by itself. sort runs with LC_ALL=C, so
    // the order is that of the bytes, whatever the locale of the test's own environment.
    const auto run = sh("/usr/bin/env | grep -v '^PWD=' | sort\npwd\n");
    // The directory is expected twice, as HOME and as what pwd prints. The two agree with run->dir
    // only because its symbolic links are resolved.
    EXPECT_EQ(run->r.out, "HOME=" + run->dir + "\nLC_ALL=C\nPATH=/usr/local/bin:/usr/bin:/bin\n" +
                              "TERM=dumb\n" + run->dir + "\n");
}

TEST(Harness, EnvironmentOverridesAndClearing)
{
    e2e::Options opt;
    // TERM is among the defaults and EXTRA is not: the first must replace its default, leaving a
    // single TERM line, and the second must be added.
    opt.env = {"TERM=xterm", "EXTRA=1"};
    const auto run = sh("/usr/bin/env | grep -v '^PWD=' | sort\n", opt);
    EXPECT_EQ(run->r.out, "EXTRA=1\nHOME=" + run->dir +
                              "\nLC_ALL=C\nPATH=/usr/local/bin:/usr/bin:/bin\nTERM=xterm\n");

    // With the environment cleared there is no PATH either, which is why the script below gives
    // both programs by their full paths. A default that slipped through would be an extra line.
    e2e::Options empty;
    empty.clear_env = true;
    empty.env = {"ONLY=x"};
    EXPECT_EQ(sh("/usr/bin/env | /usr/bin/grep -v '^PWD='\n", empty)->r.out, "ONLY=x\n");
}

TEST(Harness, FilesBeforeAndAfter)
{
    e2e::Options opt;
    // "sub/dir/b" needs its parent directories made first, and "two" has no line end, so a runner
    // that added one would be seen in the joined output. The big file is 1 << 20 = 1048576 bytes,
    // the number that wc prints.
    opt.files = {{"a", "one\n"}, {"sub/dir/b", "two"}, {"big", e2e::repeat("x", 1 << 20)}};
    // Declared outside the block because the path is needed after the Run, and its scratch
    // directory with it, is gone.
    std::string dir;
    {
        // The script ends by taking all permissions from a directory that is not empty. An
        // ordinary user cannot list or empty such a directory until its mode is changed, so the
        // clean-up has to deal with that.
        const auto run = sh("cat a sub/dir/b > out\nwc -c < big\nmkdir -p locked/in\n"
                            "chmod 000 locked\n",
                            opt);
        EXPECT_EQ(run->r.out, "1048576\n");
        EXPECT_TRUE(run->exists("out"));
        EXPECT_FALSE(run->exists("missing"));
        EXPECT_EQ(run->read("out"), "one\ntwo");
        dir = run->dir;
        EXPECT_TRUE(std::filesystem::exists(dir));
    }
    // The Run was destroyed at the closing brace above, so by now its destructor must have removed
    // the whole tree, the locked directory included.
    EXPECT_FALSE(std::filesystem::exists(dir)) << "scratch directory left behind: " << dir;
}

TEST(Harness, CheckComparesEveryField)
{
    // A row with every field right, which must give no failure at all. "given" is in both before
    // and after: a file that the script does not touch must keep its contents.
    e2e::check({.name = "all fields",
                .script = "echo o\necho e >&2\necho f > made\nexit 3\n",
                .out = "o\n",
                .err = "e\n",
                .status = 3,
                .before = {{"given", "g"}},
                .after = {{"made", "f\n"}, {"given", "g"}}},
               "/bin/sh");
    // The same script for the rows below, each of which is wrong in one field only.
    // EXPECT_NONFATAL_FAILURE asks for exactly one failure containing the given text, so a second
    // field reported by mistake would fail the test too.
    const char *const script = "echo o\necho e >&2\necho f > made\nexit 3\n";
    EXPECT_NONFATAL_FAILURE(e2e::check({"wrong out", script, "x\n", "e\n", 3}, "/bin/sh"),
                            "stdout");
    EXPECT_NONFATAL_FAILURE(e2e::check({"wrong err", script, "o\n", "", 3}, "/bin/sh"), "stderr");
    EXPECT_NONFATAL_FAILURE(e2e::check({"wrong status", script, "o\n", "e\n", 0}, "/bin/sh"),
                            "exit status");
    EXPECT_NONFATAL_FAILURE(e2e::check({.name = "wrong file",
                                        .script = script,
                                        .out = "o\n",
                                        .err = "e\n",
                                        .status = 3,
                                        .after = {{"made", "g\n"}}},
                                       "/bin/sh"),
                            "contents of made");
    // The expected contents are empty on purpose: a file that does not exist must be reported as
    // missing and not pass for an empty one.
    EXPECT_NONFATAL_FAILURE(e2e::check({.name = "missing file",
                                        .script = script,
                                        .out = "o\n",
                                        .err = "e\n",
                                        .status = 3,
                                        .after = {{"none", ""}}},
                                       "/bin/sh"),
                            "none is missing");
    // The opposite case: the script does write "made", so listing it as absent has to fail.
    EXPECT_NONFATAL_FAILURE(e2e::check({.name = "made file",
                                        .script = script,
                                        .out = "o\n",
                                        .err = "e\n",
                                        .status = 3,
                                        .absent = {"made"}},
                                       "/bin/sh"),
                            "made was made");
    e2e::check({.name = "absent file",
                .script = script,
                .out = "o\n",
                .err = "e\n",
                .status = 3,
                .absent = {"none"}},
               "/bin/sh");
}

TEST(Harness, CheckNamesTheScratchDirectory)
{
    // Each mark is put where it can go wrong: @D in standard output and in a file's contents, @P
    // in standard error after the cd to the parent.
    const char *const script = "pwd\npwd > f\ncd ..\npwd >&2\n";
    e2e::check_all(e2e::naming_the_dir({{.name = "marks",
                                         .script = script,
                                         .out = "@D\n",
                                         .err = "@P\n",
                                         .status = 0,
                                         .after = {{"f", "@D\n"}}}}),
                   "/bin/sh");
    // The process id stands between two letters, so the mark must be replaced inside a word and
    // not just when it is a whole line.
    e2e::check_all(
        e2e::naming_the_dir({{"the shell's process id", "echo a$$b\n", "a@$b\n", "", 0}}),
        "/bin/sh");
    // These rows do not go through naming_the_dir, so "@D" and "@$" are plain text, and the real
    // directory or process id does not match them.
    EXPECT_NONFATAL_FAILURE(e2e::check({"no marks", "pwd\n", "@D\n", "", 0}, "/bin/sh"), "stdout");
    EXPECT_NONFATAL_FAILURE(e2e::check({"no marks", "echo $$\n", "@$\n", "", 0}, "/bin/sh"),
                            "stdout");
}

TEST(Harness, TableTransforms)
{
    const std::vector<e2e::Case> rows = {{"a", "", "", "", 0}, {"b", "", "", "", 0}};
    const std::vector<e2e::Case> both = e2e::on_file_and_pipe(rows);
    ASSERT_EQ(both.size(), 4u);
    for (std::size_t i = 0; i < both.size(); i++) {
        // The whole table comes first on files and then again on pipes, not row by row: with two
        // rows, 0 and 1 are a and b on a file, 2 and 3 are a and b on a pipe.
        EXPECT_EQ(both[i].name, rows[i % 2].name);
        EXPECT_EQ(both[i].opt.stdin_pipe, i >= 2);
    }
    // The script prints the same both ways, since "regular file" and "fifo" both match ^[rf] and
    // grep -c counts one line. One expected text thus serves both copies of the row.
    e2e::check_all(e2e::on_file_and_pipe(
                       {{"kind", "stat -L -c %F /dev/stdin | grep -c '^[rf]'\n", "1\n", "", 0}}),
                   "/bin/sh");

    // The given entries come before the row's own, and as the script does not sort, A=1 must also
    // be printed before B=2. Defaults such as HOME or TERM would show as extra lines.
    e2e::check_all(
        e2e::started_with({"A=1"}, {{.name = "only the given entries",
                                     .script = "/usr/bin/env | /usr/bin/grep -v '^PWD='\n",
                                     .out = "A=1\nB=2\n",
                                     .err = "",
                                     .status = 0,
                                     .env = {"B=2"}}}),
        "/bin/sh");
}

TEST(Harness, SameBytesTellsWhereBigTextsPart)
{
    EXPECT_TRUE(e2e::same_bytes("abc", "abc"));
    const std::string big(1000, 'x');
    std::string other = big;
    // The place is counted from 0, so changing other[700] must be reported as a difference at 700.
    other[700] = 'y';
    const testing::AssertionResult r = e2e::same_bytes(other, big);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("first difference at 700"), std::string::npos)
        << r.message();
    // The two texts are 1000 bytes each, so a message that quoted even one of them whole would
    // break this limit.
    EXPECT_LT(std::string(r.message()).size(), 300u);
}

// The checksum helper that big-output rows rely on, against known values and the program.
TEST(Harness, CksumAgreesWithThePosixProgram)
{
    // The POSIX checksum of no bytes is the complement of 0 in 32 bits, 4294967295.
    EXPECT_EQ(e2e::cksum(""), 4294967295U);
    EXPECT_EQ(e2e::cksum("a\n"), 2418082923U);
    EXPECT_EQ(e2e::cksum("123456789"), 930766865U);
    // The line as the program prints it when it reads standard input: checksum, byte count (10 *
    // 1000) and no file name.
    EXPECT_EQ(e2e::cksum_line(e2e::repeat("0123456789", 1000)), "1875919722 10000\n");

    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Keeping the
    // low 8 bits of each number lets zero bytes and bytes above 127 occur.
    std::mt19937 rng(20240611u);
    std::string bytes;
    for (std::size_t i = 0; i < 300000; i++)
        bytes += static_cast<char>(rng() & 0xFF);
    // The bytes go in as a file made before the run, and the script redirects from it so that the
    // program prints no file name, as cksum_line expects.
    e2e::check({.name = "cksum of every byte value",
                .script = "cksum < f\n",
                .out = e2e::cksum_line(bytes),
                .err = "",
                .status = 0,
                .before = {{"f", bytes}}},
               "/bin/sh");
}

// A case file written to a scratch directory of its own, gone with it.
class CaseFile
{
  public:
    // The directory is made in the initializer because the path built in the body depends on it.
    explicit CaseFile(const std::string &text) : dir_(scratch::make("tindle-case-file"))
    {
        path_ = dir_ + "/topic.test.sh";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the constructor returns and a reader can open it at once.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~CaseFile()
    {
        scratch::remove_tree(dir_);
    }
    // The destructor removes the directory, so a copy would take it away while the other object
    // still names it.
    CaseFile(const CaseFile &) = delete;
    CaseFile &operator=(const CaseFile &) = delete;
    // The directory is what compare() is given, the path what read_cases() is given.
    const std::string &dir() const
    {
        return dir_;
    }
    const std::string &path() const
    {
        return path_;
    }

  private:
    std::string dir_, path_;
};

TEST(Harness, CaseFilesAreReadAsWritten)
{
    // Three cases. The first has every kind of line and notes for dash, the second turns escapes
    // on, the third repeats the first one's name. Backslashes are doubled for C++: the file itself
    // holds \t as two characters, which only the reading under "## escapes" makes a tab.
    const CaseFile file("# a comment before the first case\n"
                        "#### one line, a block, no line end\n"
                        "## file in: x\n"
                        "## FILE sub/two:\n"
                        "a\n"
                        "b\n"
                        "## END\n"
                        "## file empty:\n"
                        "## env: A=1\n"
                        "## env: NOEQ\n"
                        "## args: -c 'echo a b' \"it's\" ''\n"
                        "cat in\n"
                        "\n"
                        "echo b\n"
                        "## STDOUT:\n"
                        "x\n"
                        "## END\n"
                        "## stderr-n: no end\n"
                        "## status: 2\n"
                        "## after out: done\n"
                        "## absent: f 'my file'\n"
                        "## BUG dash absent: out\n"
                        "## BUG dash after f: made\n"
                        "\n"
                        "# a comment between cases\n"
                        "#### escapes, inputs and notes\n"
                        "## escapes\n"
                        "## stdin: file pipe\n"
                        "## label: slow\n"
                        "## needs: vim\n"
                        "## env: K=\\xe9\\t\n"
                        "echo a\\tb\n"
                        "echo c\\c\n"
                        "## STDOUT:\n"
                        "a\\tb\n"
                        "c\\c\n"
                        "## END\n"
                        "## stderr: \\0\\e\\\\\n"
                        "## OK bash/dash stdout: a\\tb\n"
                        "## OK dash why: on purpose\n"
                        "## OK dash status: 2\n"
                        "## OK bash STDERR:\n"
                        "x\\ty\n"
                        "## END\n"
                        "#### one line, a block, no line end\n"
                        "\n"
                        "## status: 0\n");
    std::string error;
    const std::vector<e2e::TextCase> cases = e2e::read_cases(file.path(), &error);
    // These two are ASSERTs because the lines after them index into the cases; going on with fewer
    // than three would read past the end.
    ASSERT_EQ(error, "");
    ASSERT_EQ(cases.size(), 3u);

    const e2e::Case &a = cases[0].c;
    // Lines are counted from 1, and the comment on top counts as one of them.
    EXPECT_EQ(cases[0].line, 2);
    EXPECT_EQ(cases[0].id, "one_line_a_block_no_line_end");
    // The script starts after the ## lines that precede it and keeps its blank line in the middle.
    EXPECT_EQ(a.script, "cat in\n\necho b\n");
    EXPECT_EQ(a.out, "x\n");
    // "stderr-n" leaves the line end out; the plain one-line forms add it, as in "after out:
    // done", which becomes "done\n" below.
    EXPECT_EQ(a.err, "no end");
    EXPECT_EQ(a.status, 2);
    // A one-line file gets a line end, a block keeps its lines, and a file with nothing after the
    // colon is empty, without a line end.
    EXPECT_EQ(a.before, (std::map<std::string, std::string>{
                            {"in", "x\n"}, {"sub/two", "a\nb\n"}, {"empty", ""}}));
    EXPECT_EQ(a.after, (std::map<std::string, std::string>{{"out", "done\n"}}));
    EXPECT_EQ(a.absent, (std::vector<std::string>{"f", "my file"}));
    EXPECT_EQ(a.env, (std::vector<std::string>{"A=1", "NOEQ"}));
    // The words are split with shell quoting: 'echo a b' stays one argument, the double quotes
    // keep the apostrophe, and '' gives an empty argument that is not dropped.
    EXPECT_EQ(a.opt.args, (std::vector<std::string>{"-c", "echo a b", "it's", ""}));
    EXPECT_EQ(cases[0].ways, std::vector<std::string>{"file"});
    // A note moves a file from one list to the other. The case expects "out" made and "f" absent;
    // dash's notes say the reverse, so "out" leaves after for absent, "f" leaves absent for after,
    // and "my file", which no note mentions, stays absent.
    const e2e::AsNoted a_dash = e2e::as_noted(cases[0], "dash");
    EXPECT_EQ(a_dash.kind, "BUG");
    EXPECT_EQ(a_dash.c.after, (std::map<std::string, std::string>{{"f", "made\n"}}));
    EXPECT_EQ(a_dash.c.absent, (std::vector<std::string>{"my file", "out"}));
    EXPECT_EQ(a_dash.fields, (std::set<std::string>{"absent out", "after f"}));

    const e2e::TextCase &b = cases[1];
    // \c at the end of a line takes away its line end, so the script ends in "c" with no newline.
    // The same holds for the STDOUT block.
    EXPECT_EQ(b.c.script, "echo a\tb\necho c");
    EXPECT_EQ(b.c.out, "a\tb\nc");
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(b.c.err, std::string("\0\x1b\\\n", 4));
    EXPECT_EQ(b.c.env, std::vector<std::string>{"K=\xe9\t"});
    EXPECT_EQ(b.ways, (std::vector<std::string>{"file", "pipe"}));
    EXPECT_EQ(b.labels, std::vector<std::string>{"slow"});
    EXPECT_EQ(b.needs, std::vector<std::string>{"vim"});
    // Each shell's note, with the escapes; a shell the case notes nothing for gets its own.
    const e2e::AsNoted dash = e2e::as_noted(b, "dash"), bash = e2e::as_noted(b, "bash"),
                       mksh = e2e::as_noted(b, "mksh");
    EXPECT_EQ(dash.kind, "OK");
    EXPECT_EQ(dash.why, "on purpose");
    // The note's text replaces the case's whole standard output. Standard error has no note for
    // dash, so it stays what the case expects.
    EXPECT_EQ(dash.c.out, "a\tb\n");
    EXPECT_EQ(dash.c.err, b.c.err);
    EXPECT_EQ(dash.c.status, 2);
    // "why" explains the note and is not compared, so it is not among the fields.
    EXPECT_EQ(dash.fields, (std::set<std::string>{"stdout", "status"}));
    // bash shares the stdout note written for bash/dash, but the reason was given for dash alone.
    EXPECT_EQ(bash.why, "");
    EXPECT_EQ(bash.c.out, "a\tb\n");
    EXPECT_EQ(bash.c.err, "x\ty\n");
    // The case has no status line, so 0 is expected, and dash's 2 must not leak into bash's row.
    EXPECT_EQ(bash.c.status, 0);
    EXPECT_EQ(mksh.kind, "");
    EXPECT_EQ(mksh.c.out, b.c.out);
    EXPECT_TRUE(mksh.fields.empty());
    // Run under another shell, a row expects what is noted for it.
    EXPECT_EQ(e2e::row(b, "file", "/usr/bin/dash").status, 2);
    // The last part of the binary's path picks the notes and is also the name the shell is told,
    // so that its messages start with "dash" and not with the path.
    EXPECT_EQ(e2e::row(b, "file", "/usr/bin/dash").opt.argv0, "dash");
    // With no binary given, the case's own expectations hold and no note is applied.
    EXPECT_EQ(e2e::row(b, "file").status, 0);
    EXPECT_TRUE(e2e::row(b, "pipe").opt.stdin_pipe);

    // A blank script line, then the expectation that ends it; a repeated name gets a suffix.
    EXPECT_EQ(cases[2].c.script, "\n");
    // The first use of the name keeps the plain id, so the suffixes start at 2.
    EXPECT_EQ(cases[2].id, "one_line_a_block_no_line_end_2");
}

TEST(Harness, CaseFileErrorsNameTheirLine)
{
    // Each text has one mistake. An error in a block names the line that opens the block, and a
    // case that expects nothing is named by its heading, as neither has a better line to point at.
    const struct {
        const char *text;
        const char *error; // after "PATH:"
    } rows[] = {
        {"#### a\necho\n## stdot: x\n", "3: unknown ## stdot"},
        {"#### a\necho\n## status: 0\necho late\n", "4: a line after the case's ## lines"},
        {"#### a\necho\n## STDOUT:\nx\n", "3: a block without its ## END"},
        {"#### a\necho\n\n#### b\n## status: 0\n", "1: the case says nothing it expects"},
        {"#### a\n## escapes\necho \\q\n## status: 0\n", "unknown escape \\q"},
        {"#### a\n## stdin: tape\n## status: 0\n", "2: unknown standard input tape"},
        {"echo\n#### a\n## status: 0\n", "1: a line before the first case"},
        {"#### a\n## status: x\n", "2: not a number"},
        // Notes: after the script, one kind a shell, only what differs, each field once.
        {"#### a\necho\n## status: 0\n## OK dash stdout:\n",
         "4: the note's stdout is what the case expects already"},
        {"#### a\nexit 1\n## status: 1\n## absent: f\n## OK dash status: 1\n",
         "5: the note's status is what the case expects already"},
        {"#### a\necho\n## absent: f\n## OK dash absent: f\n",
         "4: the note's absent f is what the case expects already"},
        {"#### a\necho\n## status: 0\n## OK dash status: 1\n## BUG dash stdout: x\n",
         "5: dash is noted OK on line 4 and BUG here"},
        {"#### a\necho\n## status: 0\n## OK dash status: 1\n## OK bash/dash status: 2\n",
         "5: dash's status is noted twice"},
        {"#### a\necho\n## absent: f\n## OK dash after f: x\n## OK dash absent: f\n",
         "5: dash's file f is noted twice"},
        {"#### a\necho\n## status: 0\n## OK dash after g: x\n", "4: the case expects nothing of g"},
        {"#### a\necho\n## status: 0\n## OK dash why: its own\n",
         "4: the note for dash gives no field"},
        {"#### a\n## OK dash status: 1\necho\n## status: 0\n",
         "3: a line after the case's ## lines"},
        {"#### a\necho\n## status: 0\n## OK dash stdot: x\n", "4: a note cannot give stdot"},
        {"#### a\necho\n## status: 0\n## OK dash after: x\n", "4: a noted after needs a file name"},
        {"#### a\necho\n## status: 0\n## OK bash/tindle status: 1\n",
         "4: a note names other shells"},
        {"#### a\necho\n## status: 0\n## OK dash//bash status: 1\n",
         "4: a note names other shells"},
        {"#### a\necho\n## status: 0\n## N-I dash\n", "4: a note is ## KIND"},
        {"#### a\necho\n## status: 0\n## OK dash status: two\n", "4: not a number"},
        {"#### a\necho\n## status: 0\n## OK dash STDOUT:\nx\n", "4: a block without its ## END"},
        {"#### a\necho\n## status: 0\n## differs: dash\n", "4: unknown ## differs"},
    };
    for (const auto &row : rows) {
        // A new file and directory for each row, removed at the end of the turn.
        const CaseFile file(row.text);
        std::string error;
        // One mistake gives up the whole file: no cases come back, not even those read before it.
        EXPECT_TRUE(e2e::read_cases(file.path(), &error).empty()) << row.text;
        // The path and the rest are looked for apart, because the row with the unknown escape
        // gives no line number to match.
        EXPECT_NE(error.find(file.path() + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
}

// The comparison under another shell, here sh: the same, different as noted, different with
// no note and how; a case that a shell a note does not name sees as its own.
TEST(Harness, CaseFilesCompareUnderAnotherShell)
{
    // Six cases. The variant one is not run, which leaves five: two the same, one that differs as
    // noted (echo -n prints nothing under sh), and two that differ with no note. The last of these
    // has the right status, 127, but the case gives no standard error, so the shell's message is
    // compared with an empty text.
    const CaseFile file("#### same\necho a\n## stdout: a\n"
                        "#### noted\necho -n\n## stdout: x\n## OK sh stdout:\n"
                        "## OK sh why: tindle's own\n"
                        "#### not noted\nexit 3\n## status: 0\n"
                        "#### variant\n## binary: variant\n## status: 0\n"
                        "#### noted for another shell\nexit 3\n## status: 3\n"
                        "## OK mksh status: 0\n"
                        "#### a message, named by the shell's name\nno_such_program_x\n"
                        "## status: 127\n");
    std::ostringstream out;
    // Differences without a note are listed but do not make the comparison fail.
    EXPECT_EQ(e2e::compare(file.dir(), {}, "sh", out), 0);
    const std::string listing = out.str();
    // Each piece is looked for anywhere in the listing, so their order is not checked. The shell's
    // message is matched only up to "sh: ", since its wording varies between shells.
    for (const char *line :
         {"topic.test.sh:1: same: same\n",
          "topic.test.sh:4: noted: differs as noted in stdout [OK: tindle's own]\n",
          "topic.test.sh:9: not noted: differs in status\n    status: got 3, expected 0\n",
          "topic.test.sh:12: variant: not run (tindle's variant build)\n",
          "topic.test.sh:15: noted for another shell: same\n",
          "topic.test.sh:19: a message, named by the shell's name: differs in stderr\n"
          "    stderr: got \"sh: ",
          "sh: 5 run, 2 the same, 1 different as noted, 2 different with no note (1 in standard "
          "error alone), 0 not as noted; 1 not run\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin:\n" << listing;
    // The colon matters: the summary line always has "not as noted;" with its count, while "not as
    // noted:" starts a line of the closing list of failed notes, which must not be there.
    EXPECT_EQ(listing.find("not as noted:"), std::string::npos) << listing;
}

// A note that does not hold fails the comparison: what came and what was noted.
TEST(Harness, CaseFilesCompareFailsWhereANoteIsWrong)
{
    // Four ways for a note to fail: it gives the wrong value, the shell does what the case expects
    // after all, it covers only one of two differences, or it tells of a file that is not made.
    const CaseFile file("#### wrong note\nexit 4\n## status: 0\n## N-I sh status: 3\n"
                        "#### noted, but the same\necho a\n## stdout: a\n## BUG sh STDOUT:\nb\n"
                        "## END\n"
                        "#### partly noted\necho b; exit 2\n## stdout: a\n## OK sh stdout: b\n"
                        "#### noted to be made\ntrue\n## absent: f\n## OK sh after f: x\n");
    std::ostringstream out;
    // Four notes fail and the result is still 1: it is a status, not a count.
    EXPECT_EQ(e2e::compare(file.dir(), {}, "sh", out), 1);
    const std::string listing = out.str();
    // "noted" stands before a value that comes from the note and "expected" before one from the
    // case. In the partly noted case the output b is as noted, but the status 2 has no note, so it
    // is held against the case's 0. The four are counted only as not as noted, which leaves the
    // other counts at 0.
    for (const char *line :
         {"topic.test.sh:1: wrong note: NOT AS NOTED [N-I]: differs in status\n"
          "    status: got 4, noted 3\n",
          "topic.test.sh:5: noted, but the same: NOT AS NOTED [BUG]: the same as the case "
          "expects\n    stdout: got \"a\\n\", noted \"b\\n\"\n",
          "topic.test.sh:11: partly noted: NOT AS NOTED [OK]: differs in status\n"
          "    status: got 2, expected 0\n",
          "topic.test.sh:15: noted to be made: NOT AS NOTED [OK]: the same as the case expects\n"
          "    after f: missing, noted as made\n",
          "sh: 4 run, 0 the same, 0 different as noted, 0 different with no note (0 in standard "
          "error alone), 4 not as noted; 0 not run\n"
          "not as noted: topic.test.sh:1: wrong note\n"
          "not as noted: topic.test.sh:5: noted, but the same\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin:\n" << listing;
}

} // namespace
