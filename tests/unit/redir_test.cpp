// Output and input redirection and here-documents, each case in a scratch
// directory of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "messages.h"
#include "ox_capture.h"
#include "reader.h"
#include "redir.h"
#include "shell.h"
#include "signals.h"

namespace
{

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A scratch directory with no file-creation mask, so that modes can be checked
// exactly; the mask comes back afterwards.
struct Scratch : fixtures::Scratch {
    // umask() returns the mask it replaces, so this one call both clears the mask and saves it.
    // The base class is built before this member and destroyed after the destructor body, so the
    // base's own setup and cleanup run under the caller's mask.
    mode_t mask = umask(0);
    Scratch() = default;
    ~Scratch()
    {
        umask(mask);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// Creates the file or empties an existing one. The temporary stream is destroyed at the end of the
// statement, which flushes and closes it, so the text is in the file before the caller goes on.
void put(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Reads from the current offset, not from the start, until end of input or an error. On a pipe it
// blocks until the last write end is closed, so callers must close theirs first.
std::string read_all(int fd)
{
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

// Gives the numbers of the open descriptors as text. The tests take one set before a call and one
// after it and compare them, so a leaked descriptor shows up as an extra number.
std::set<std::string> open_fds()
{
    std::set<std::string> out;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd"))
        out.insert(entry.path().filename().string());
    // The iterator's own descriptor shows up in its listing and is gone now.
    std::set<std::string> live;
    // This second pass has to come after the loop above, where the iterator is already destroyed:
    // fcntl() then fails on its number and the name is dropped.
    for (const auto &name : out)
        if (fcntl(std::stoi(name), F_GETFD) != -1)
            live.insert(name);
    return live;
}

// A closed descriptor gives -1, which has every bit set, so it must be ruled out before the flag
// is tested; otherwise it would pass as close-on-exec.
bool is_cloexec(int fd)
{
    const int flags = fcntl(fd, F_GETFD);
    return flags != -1 && (flags & FD_CLOEXEC) != 0;
}

// Gives what the descriptor refers to, or an empty string if the link can't be read. readlink()
// adds no terminating NUL, so the string is built from the returned length.
std::string fd_target(int fd)
{
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The outcome of a redirection stage. In the tables an Unusable result still has its redirections
// cut from the line, while a Rejected one leaves the line exactly as typed.
enum class Kind { None, Fd, Unusable, Rejected };

const char *kind_name(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return "none";
    case Kind::Fd:
        return "descriptor";
    case Kind::Unusable:
        return "-1";
    case Kind::Rejected:
        return "-2";
    }
    return "?";
}

// `none` is the value a stage returns when the line holds no redirection for it: 1 for ox_outfile,
// 0 for ox_infile. It is tested first, before the two negative results.
Kind kind_of(int result, int none)
{
    if (result == none)
        return Kind::None;
    if (result == kNoFd)
        return Kind::Unusable;
    if (result == kRejected)
        return Kind::Rejected;
    // A descriptor counts as opened by the stage from 3 up. The tables use and close a result
    // under the same condition, so the standard descriptors are left alone.
    return result > 2 ? Kind::Fd : Kind::None;
}

// A nonzero status put into t_data before each call; finding it unchanged shows that the stage
// neither set nor cleared the status.
constexpr int kOldStatus = 7;

// ---------------------------------------------------------------- output

struct OutRow {
    // The files put into the scratch directory before the call. A name missing here but present in
    // `files` must have been created by the stage, and its mode is checked too.
    Files before;
    const char *line;
    const char *after;
    Kind kind;
    // The exact bytes expected on standard error, so an empty string demands silence.
    std::string err;
    // The directory afterwards, once "X\n" has gone through the descriptor.
    Files files;
};

// Files are opened from left to right and the last one gets the output: "echo a > f1 > f2" empties
// f1 and puts "X\n" in f2. A failed open doesn't stop the later ones, so "> /no/such/dir/f > g"
// still yields g, while the reverse order yields -1 and leaves g empty. A missing file name
// rejects the line before anything is created: "echo a > f1 >" makes no f1.
const std::vector<OutRow> kOutRows = {
    {{}, "echo hi > out", "echo hi", Kind::Fd, "", {{"out", "X\n"}}},
    {{{"out", "old text\n"}}, "echo hi > out", "echo hi", Kind::Fd, "", {{"out", "X\n"}}},
    {{}, "echo hi >> out", "echo hi", Kind::Fd, "", {{"out", "X\n"}}},
    {{{"out", "hi\n"}}, "echo hi >> out", "echo hi", Kind::Fd, "", {{"out", "hi\nX\n"}}},
    {{}, "echo a > f | cat", "echo a | cat", Kind::Fd, "", {{"f", "X\n"}}},
    {{}, "echo a > f1 > f2", "echo a", Kind::Fd, "", {{"f1", ""}, {"f2", "X\n"}}},
    {{{"f1", "old\n"}}, "echo a > f1 > f2", "echo a", Kind::Fd, "", {{"f1", ""}, {"f2", "X\n"}}},
    {{{"f1", "old\n"}},
     "echo a >> f1 > f2",
     "echo a",
     Kind::Fd,
     "",
     {{"f1", "old\n"}, {"f2", "X\n"}}},
    {{}, "echo a > f1 b > f2", "echo a b", Kind::Fd, "", {{"f1", ""}, {"f2", "X\n"}}},
    {{}, "> f echo a", "echo a", Kind::Fd, "", {{"f", "X\n"}}},
    {{{"f", "old\n"}}, "> f", "", Kind::Fd, "", {{"f", "X\n"}}},
    {{}, "> f > g", "", Kind::Fd, "", {{"f", ""}, {"g", "X\n"}}},
    {{}, " ls > f", " ls", Kind::Fd, "", {{"f", "X\n"}}},
    {{}, " > f ls", " ls", Kind::Fd, "", {{"f", "X\n"}}},
    {{}, "a > f b > g c", "a b c", Kind::Fd, "", {{"f", ""}, {"g", "X\n"}}},
    {{}, "cat < in > out", "cat < in", Kind::Fd, "", {{"out", "X\n"}}},
    {{}, "echo 'a > b' > f", "echo 'a > b'", Kind::Fd, "", {{"f", "X\n"}}},
    {{}, "echo 'a > b'", "echo 'a > b'", Kind::None, "", {}},
    {{}, "echo \">\" a", "echo \">\" a", Kind::None, "", {}},
    {{}, "ls", "ls", Kind::None, "", {}},
    {{}, "echo a > '>'", "echo a", Kind::Fd, "", {{">", "X\n"}}},
    {{}, "echo a > 'my file'", "echo a", Kind::Fd, "", {{"my file", "X\n"}}},
    {{}, "echo a > \"x\"'y'z", "echo a", Kind::Fd, "", {{"xyz", "X\n"}}},
    {{}, "echo a > $HOME", "echo a", Kind::Fd, "", {{"$HOME", "X\n"}}},
    {{}, "echo a > f1 >", "echo a > f1 >", Kind::Rejected, msg::out_missing(">"), {}},
    {{}, "echo a > | cat", "echo a > | cat", Kind::Rejected, msg::out_missing(">"), {}},
    {{}, "echo a >> <", "echo a >> <", Kind::Rejected, msg::out_missing(">>"), {}},
    {{}, "echo a >> | cat >", "echo a >> | cat >", Kind::Rejected, msg::out_missing(">>"), {}},
    {{}, "echo a > <<", "echo a > <<", Kind::Rejected, msg::out_missing(">"), {}},
    {{}, "echo a > /no/such/dir/f", "echo a", Kind::Unusable, msg::denied("/no/such/dir/f"), {}},
    {{}, "echo a > '/no/such/dir/f'", "echo a", Kind::Unusable, msg::denied("/no/such/dir/f"), {}},
    {{},
     "echo a > /no/such/dir/f > g",
     "echo a",
     Kind::Fd,
     msg::denied("/no/such/dir/f"),
     {{"g", "X\n"}}},
    {{},
     "echo a > g > /no/such/dir/f",
     "echo a",
     Kind::Unusable,
     msg::denied("/no/such/dir/f"),
     {{"g", ""}}},
    {{}, "echo a > .", "echo a", Kind::Unusable, msg::denied("."), {}},
    {{}, "echo a >> .", "echo a", Kind::Unusable, msg::denied("."), {}},
    // Opens, but takes no write at all: only the empty write finds out.
    {{}, "echo a > /dev/full", "echo a", Kind::Unusable, msg::denied("/dev/full"), {}},
};

// Runs each row in a fresh directory and then writes through the returned descriptor, so the
// listing shows which file it belongs to and whether it appends or starts over.
TEST(RedirOutfile, Table)
{
    for (const OutRow &row : kOutRows) {
        SCOPED_TRACE(std::string("line: \"") + row.line + "\"");
        Scratch scratch;
        for (const auto &[name, text] : row.before)
            put(name, text);
        t_data data = {nullptr, kOldStatus, nullptr};
        // The stage edits the line in place, so it needs a writable copy of the table's text.
        std::string line = row.line;
        const std::set<std::string> fds = open_fds();

        int fd = 0;
        const std::string err =
            ox_capture_fd(2, [&] { fd = ox_outfile(&data, line.data()); }).bytes;
        // The stage shortens the text with a NUL but can't change the string's size. For "echo hi
        // > out" the size stays 13 until it is cut here to the 7 characters of "echo hi"; without
        // this the comparison would include the leftover bytes.
        line.resize(std::char_traits<char>::length(line.c_str()));

        // One side is a std::string so that the names are compared by content and not as pointers,
        // and a failure prints the words.
        EXPECT_EQ(kind_name(kind_of(fd, 1)), std::string(kind_name(row.kind))) << "result " << fd;
        EXPECT_EQ(line, row.after);
        EXPECT_EQ(err, row.err);
        // The line handler gives a rejected line its status.
        EXPECT_EQ(data.exit_code, kOldStatus);
        if (fd > 2) {
            EXPECT_TRUE(is_cloexec(fd));
            EXPECT_EQ(write(fd, "X\n", 2), 2);
            close(fd);
        }
        // Compared after the result is closed, so what remains would be a descriptor of an earlier
        // file on the line, such as f1 in "> f1 > f2".
        EXPECT_EQ(open_fds(), fds) << "a descriptor was left open";
        EXPECT_EQ(scratch.listing(), row.files);
        for (const auto &[name, text] : row.files) {
            struct stat st;
            // Files from `before` are left out, as put() made them with other permissions. With
            // the mask at 0, the 0644 below has to come from the mode the stage itself asks for.
            if (row.before.count(name) == 0 && stat(name.c_str(), &st) == 0) {
                EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
            }
        }
    }
}

// ---------------------------------------------------------------- files

TEST(RedirFile, Readable)
{
    struct Row {
        const char *path;
        int result;
        std::string err;
    };
    // A directory exists and can even be opened for reading, yet it must give 0, with the denied
    // message and not the one for a missing file.
    const std::vector<Row> rows = {
        {"present", 1, ""},
        {"missing", 0, msg::no_such("missing")},
        {"/no/such/dir/f", 0, msg::no_such("/no/such/dir/f")},
        {".", 0, msg::denied(".")},
        {"/tmp", 0, msg::denied("/tmp")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        Scratch scratch;
        put("present", "x");
        const std::set<std::string> fds = open_fds();
        // Neither of the two expected results, so a value that was not set can't pass for one.
        int result = -9;
        const std::string err =
            ox_capture_fd(2, [&] { result = ox_file_is_readable(row.path); }).bytes;
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(err, row.err);
        EXPECT_EQ(open_fds(), fds) << "the test left a descriptor open";
    }
}

// put() sets no execute bit, so "plain" stays non-executable and "script" needs the chmod. Unlike
// the readable check, this one must print nothing, not even for a missing file.
TEST(RedirFile, Executable)
{
    Scratch scratch;
    put("plain", "x");
    put("script", "#!/bin/sh\n");
    chmod("script", 0755);
    const std::vector<std::pair<const char *, int>> rows = {
        {"/bin/sh", 1}, {"script", 1}, {"plain", 0}, {"missing", 0}};
    for (const auto &[path, expected] : rows) {
        SCOPED_TRACE(path);
        int result = -9;
        EXPECT_EQ(ox_capture_fd(2, [&] { result = ox_file_is_executable(path); }).bytes, "");
        EXPECT_EQ(result, expected);
    }
}

// ---------------------------------------------------------------- input

// Standard input comes from a file or a pipe for the duration; afterwards
// rest() tells what the stage left unread of it.
class FakeStdin
{
  public:
    // Build this before taking the open_fds() snapshot: the saved copy of descriptor 0 stays open
    // for the object's lifetime and would otherwise look like a leak.
    FakeStdin(const std::string &text, bool use_pipe)
    {
        saved_ = dup(0);
        int fd;
        if (use_pipe) {
            int ends[2];
            EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
            // Nothing reads the pipe until the constructor is done, so the whole text has to fit
            // into the pipe's buffer.
            EXPECT_LT(text.size(), 65536u) << "the writer would block";
            EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
            // With the write end gone, a reader gets end of input after the text instead of
            // waiting for more.
            close(ends[1]);
            fd = ends[0];
        } else {
            // O_TMPFILE makes a file without a name in the current directory, so it doesn't appear
            // in the scratch listing that the tests compare.
            fd = open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = write(fd, text.data() + done, text.size() - done);
                EXPECT_GT(n, 0);
                // EXPECT_GT doesn't leave the loop, and adding a failed write's -1 to `done` would
                // corrupt the count.
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            // The writes left the offset at the end; without the rewind the stage would see empty
            // input.
            lseek(fd, 0, SEEK_SET);
        }
        dup2(fd, 0);
        close(fd);
    }
    // dup2() closes the substitute input as it puts the real one back on descriptor 0.
    ~FakeStdin()
    {
        dup2(saved_, 0);
        close(saved_);
    }
    FakeStdin(const FakeStdin &) = delete;
    FakeStdin &operator=(const FakeStdin &) = delete;

    // Consumes the input, so it gives the text once. Call ox_input_sync() first, or lines the
    // shell has read ahead will be missing from the result.
    std::string rest() const
    {
        return read_all(0);
    }

  private:
    int saved_ = -1;
};

struct InRow {
    Files before;
    const char *line;
    const char *after;
    Kind kind;
    std::string err;
    const char *content;    // what the descriptor reads
    // This and `rest` have defaults so that rows without a here-document can leave them out.
    const char *input = ""; // standard input while the stage runs
    const char *rest = "";  // what the stage leaves of it
};

const Files kInFiles = {{"a", "A\n"}, {"b", "B\n"}, {"my file", "spaced\n"}, {"$HOME", "dollar\n"}};

// The last input wins: "cat < a < b" reads "B\n". Unlike output, a file that can't be read rejects
// the line and leaves it uncut, and the first failure is the one reported: "cat < a < missing <
// /tmp" names "missing" alone, and "cat < missing <" reports the file, not the missing name.
const std::vector<InRow> kInRows = {
    {kInFiles, "cat < a", "cat", Kind::Fd, "", "A\n"},
    {kInFiles, "cat < a < b", "cat", Kind::Fd, "", "B\n"},
    {kInFiles, "< a cat", "cat", Kind::Fd, "", "A\n"},
    {kInFiles, "< a", "", Kind::Fd, "", "A\n"},
    {kInFiles, " cat < a", " cat", Kind::Fd, "", "A\n"},
    {kInFiles, "cat < a | wc < b", "cat | wc", Kind::Fd, "", "B\n"},
    {kInFiles, "cat < a x < b y", "cat x y", Kind::Fd, "", "B\n"},
    {kInFiles, "cat < 'my file'", "cat", Kind::Fd, "", "spaced\n"},
    {kInFiles, "cat < \"a\"", "cat", Kind::Fd, "", "A\n"},
    {kInFiles, "cat < $HOME", "cat", Kind::Fd, "", "dollar\n"},
    {kInFiles, "cat < /dev/null", "cat", Kind::Fd, "", ""},
    {kInFiles, "cat", "cat", Kind::None, "", ""},
    {kInFiles, "echo '<' a", "echo '<' a", Kind::None, "", ""},
    {kInFiles, "cat < missing", "cat < missing", Kind::Rejected, msg::no_such("missing"), ""},
    {kInFiles, "cat < 'no file'", "cat < 'no file'", Kind::Rejected, msg::no_such("no file"), ""},
    {kInFiles, "cat < /tmp", "cat < /tmp", Kind::Rejected, msg::denied("/tmp"), ""},
    {kInFiles, "cat < a < missing < /tmp", "cat < a < missing < /tmp", Kind::Rejected,
     msg::no_such("missing"), ""},
    {kInFiles, "cat <", "cat <", Kind::Rejected, msg::in_missing("<"), ""},
    {kInFiles, "cat < | wc", "cat < | wc", Kind::Rejected, msg::in_missing("<"), ""},
    {kInFiles, "cat << | wc", "cat << | wc", Kind::Rejected, msg::in_missing("<<"), ""},
    {kInFiles, "cat < missing <", "cat < missing <", Kind::Rejected, msg::no_such("missing"), ""},
    // A here-document's delimiter is never looked for as a file. The stage
    // reads no document of a line it rejects: the line handler drops them.
    {kInFiles, "cat << a < missing", "cat << a < missing", Kind::Rejected, msg::no_such("missing"),
     "", "dropped\na\nnext line\n", "dropped\na\nnext line\n"},
};

// Follows the same course as the output table but reads the descriptor instead of writing to it,
// and also checks how much of standard input the stage used up.
TEST(RedirInfile, Table)
{
    for (const InRow &row : kInRows) {
        SCOPED_TRACE(std::string("line: \"") + row.line + "\"");
        Scratch scratch;
        for (const auto &[name, text] : row.before)
            put(name, text);
        // Never the test run's own input, which may be a terminal.
        FakeStdin in(row.input, false);
        t_data data = {nullptr, kOldStatus, nullptr};
        std::string line = row.line;
        const std::set<std::string> fds = open_fds();

        int fd = 0;
        const std::string err = ox_capture_fd(2, [&] { fd = ox_infile(&data, line.data()); }).bytes;
        line.resize(std::char_traits<char>::length(line.c_str()));

        EXPECT_EQ(kind_name(kind_of(fd, 0)), std::string(kind_name(row.kind))) << "result " << fd;
        EXPECT_EQ(line, row.after);
        EXPECT_EQ(err, row.err);
        // The line handler gives a rejected line its status.
        EXPECT_EQ(data.exit_code, kOldStatus);
        if (fd > 2) {
            EXPECT_TRUE(is_cloexec(fd));
            EXPECT_EQ(read_all(fd), row.content);
            close(fd);
        }
        EXPECT_EQ(open_fds(), fds) << "a descriptor was left open";
        // What the shell read ahead goes back, as before any child.
        ox_input_sync();
        EXPECT_EQ(in.rest(), row.rest);
        EXPECT_EQ(scratch.listing(), row.before) << "the input stage changed the directory";
    }
}

// ---------------------------------------------------------------- here-documents

// A stuck here-document would hang the wait for its child: end the run
// instead of waiting for ever.
class Deadline
{
  public:
    // When the time is up SIGALRM ends the process, as its default action does. A process has a
    // single alarm, so a nested Deadline would replace the outer one.
    explicit Deadline(unsigned seconds)
    {
        alarm(seconds);
    }
    ~Deadline()
    {
        alarm(0);
    }
};

struct DocRow {
    const char *line;
    const char *input; // standard input while the documents are read
    const char *after; // the line once cut
    const char *doc;   // what the descriptor reads
    const char *rest;  // what is left of standard input
};

// The delimiter must match a whole line as typed, quotes included: << 'EOF' runs past a line EOF
// and stops at 'EOF'. Nothing is expanded in the text or the delimiter. Several documents are read
// in order and the last input wins: for "<< A << B", the input "1\nA\n2\nB\nrest\n" gives "2\n"
// and leaves "rest\n". A document overruled by a later "< f" is still consumed.
const std::vector<DocRow> kDocRows = {
    {"cat << EOF", "a\nb\nEOF\nrest\n", "cat", "a\nb\n", "rest\n"},
    {"cat << EOF", "EOF \neof\n EOF\nEOFx\nEOF\n", "cat", "EOF \neof\n EOF\nEOFx\n", ""},
    {"cat << 'EOF'", "EOF\n'EOF'\nnext\n", "cat", "EOF\n", "next\n"},
    {"cat << \"E F\"", "E F\n\"E F\"\n", "cat", "E F\n", ""},
    {"cat << EOF", "\n\nx\n\nEOF\n", "cat", "\n\nx\n\n", ""},
    {"cat << EOF", "$HOME\n'$USER' \"$?\"\nEOF\n", "cat", "$HOME\n'$USER' \"$?\"\n", ""},
    {"cat << $HOME", "x\n$HOME\ny\n", "cat", "x\n", "y\n"},
    {"cat << EOF", "\tindented \t\nEOF\n", "cat", "\tindented \t\n", ""},
    // End of input ends the document with what came before it.
    {"cat << EOF", "a\nb\n", "cat", "a\nb\n", ""},
    {"cat << EOF", "", "cat", "", ""},
    {"cat << A << B", "1\nA\n2\nB\nrest\n", "cat", "2\n", "rest\n"},
    {"cat << A << B", "1\nA\n", "cat", "", ""},
    {"cat << A < f", "thrown\nA\nkept\n", "cat", "from f\n", "kept\n"},
    {"cat < f << A", "doc\nA\n", "cat", "doc\n", ""},
    {"cat << EOF | wc", "x\nEOF\n", "cat | wc", "x\n", ""},
    {"<< EOF cat", "x\nEOF\n", "cat", "x\n", ""},
    {"<< EOF", "x\nEOF\n", "", "x\n", ""},
    {"cat << EOF x << END y", "1\nEOF\n2\nEND\n", "cat x y", "2\n", ""},
};

TEST(RedirHeredoc, Table)
{
    // Both kinds of input are needed because a file's offset can be moved back after reading
    // ahead, while bytes taken from a pipe can't be returned to it.
    for (const bool use_pipe : {false, true}) {
        for (const DocRow &row : kDocRows) {
            SCOPED_TRACE(std::string(use_pipe ? "pipe" : "file") + " input, line: \"" + row.line +
                         "\"");
            Scratch scratch;
            put("f", "from f\n");
            FakeStdin in(row.input, use_pipe);
            t_data data = {nullptr, kOldStatus, nullptr};
            std::string line = row.line;
            const std::set<std::string> fds = open_fds();

            int fd = 0;
            std::string err;
            {
                // The inner block ends the deadline as soon as the call returns, so the alarm
                // covers just the reading of the documents.
                Deadline deadline(30);
                err = ox_capture_fd(2, [&] { fd = ox_infile(&data, line.data()); }).bytes;
            }
            // What the shell read ahead goes back, as before the command starts.
            ox_input_sync();
            line.resize(std::char_traits<char>::length(line.c_str()));

            // Fatal, because the checks below read from and close this descriptor.
            ASSERT_GT(fd, 2);
            EXPECT_EQ(line, row.after);
            EXPECT_EQ(err, "");
            EXPECT_EQ(data.exit_code, kOldStatus);
            EXPECT_EQ(*ox_get_heredoc(), 0);
            EXPECT_TRUE(is_cloexec(fd));
            EXPECT_EQ(read_all(fd), row.doc);
            close(fd);
            EXPECT_EQ(open_fds(), fds) << "a descriptor was left open";
            EXPECT_EQ(in.rest(), row.rest);
            EXPECT_EQ(scratch.listing(), (Files{{"f", "from f\n"}})) << "a file was made";
        }
    }
}

// The document is held in memory, rewound, and may be far larger than a
// pipe could hold before anyone reads it.
TEST(RedirHeredoc, TenMebibytesArriveIntact)
{
    // Gives FakeStdin a directory of its own for its unnamed file.
    Scratch scratch;
    std::string doc;
    // A fixed seed makes the same document on each run. The arithmetic is unsigned, so its
    // overflow wraps and is well defined.
    unsigned seed = 12345;
    doc += std::string(200000, 'L') + "\n"; // a line longer than any buffer
    while (doc.size() < 10u * 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        // Uses the high bits, since the low bits of such a generator repeat after short periods.
        // Lengths run from 0 to 299, so empty lines occur too.
        const size_t len = (seed >> 16) % 300;
        std::string one;
        // The remainder is 0 to 94, which gives characters from the space to '~': no line end or
        // NUL can split or shorten the line.
        for (size_t i = 0; i < len; i++)
            one += static_cast<char>(' ' + (seed + i * 7) % 95);
        // Such a line would end the document early. The seed has already moved on, so skipping it
        // can't loop on the same text.
        if (one == "EOF")
            continue;
        doc += one + "\n";
    }
    // A file and not a pipe, as the text is far above the limit FakeStdin sets for a pipe.
    FakeStdin in(doc + "EOF\nafter\n", false);

    int fd;
    {
        Deadline deadline(60);
        fd = ox_heredoc("EOF");
    }
    ox_input_sync();
    ASSERT_GT(fd, 2);
    // rfind() with position 0 tests for a prefix; the link's text goes on after the name, so a
    // comparison for equality would fail.
    EXPECT_EQ(fd_target(fd).rfind("/memfd:heredoc", 0), 0u) << fd_target(fd);
    // Checked before read_all() moves the offset: the command that gets this descriptor must start
    // at the document's first byte.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    const std::string got = read_all(fd);
    close(fd);
    ASSERT_EQ(got.size(), doc.size());
    // A plain boolean check, so a failure doesn't print two texts of ten mebibytes.
    EXPECT_TRUE(got == doc) << "the document differs from what was typed";
    EXPECT_EQ(in.rest(), "after\n");
}

// Without a terminal the shell reads the document itself: no child is made, the slot stays 0
// while it waits for the lines, and the lines come as they are written.
TEST(RedirHeredoc, WithoutATerminalNoChildReads)
{
    Scratch scratch;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // Input is redirected by hand here, as the text has to arrive while the shell is already
    // reading, and FakeStdin writes it all beforehand.
    const int saved = dup(0);
    dup2(ends[0], 0);
    close(ends[0]);

    // Starts at -1, so the 0 expected below proves that the thread did look at the slot.
    std::atomic<int> slot_seen{-1};
    std::atomic<bool> child_seen{false};
    // The shell cannot reach the delimiter before this thread writes it.
    std::thread feeder([&] {
        EXPECT_EQ(write(ends[1], "doc\n", 4), 4);
        // Gives the shell time to take the first line and wait for the next, so the two looks
        // below fall in the middle of the document.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The slot is a plain int that belongs to the shell's side, so it is read through an
        // atomic reference from this thread.
        slot_seen = std::atomic_ref<int>(*ox_get_heredoc()).load();
        // With WNOHANG, 0 means a running child and a positive result an ended one; both count as
        // seen. Just -1 with ECHILD says that the process has no child at all.
        child_seen = waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
        EXPECT_EQ(write(ends[1], "EOF\n", 4), 4);
        close(ends[1]);
    });
    int fd;
    {
        Deadline deadline(30);
        fd = ox_heredoc("EOF");
    }
    // Joined before the results are read, and before descriptor 0 changes, so the thread's work is
    // complete by then.
    feeder.join();
    ox_input_sync();
    // Restored before the ASSERT below: a fatal failure returns from the test at once and would
    // leave later tests reading from this pipe.
    dup2(saved, 0);
    close(saved);

    EXPECT_EQ(slot_seen.load(), 0);
    EXPECT_FALSE(child_seen.load()) << "a child was made to read the document";
    ASSERT_GT(fd, 2);
    EXPECT_EQ(read_all(fd), "doc\n");
    close(fd);
}

} // namespace
