// Here-documents read from a script: the lines come from standard input itself, with no
// "> " prompt and no echo, and the shell reads on from the line after the delimiter.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{

struct Row {
    std::string name, script, out, err;
    int status;
    std::map<std::string, std::string> before = {};
    std::map<std::string, std::string> after = {};
};

// Each row on a seekable file and on a pipe, which the shell cannot seek back on.
void check_rows(const std::vector<Row> &rows, const std::vector<bool> &pipes = {false, true},
                int timeout_ms = 20000)
{
    for (const bool pipe : pipes) {
        for (const auto &row : rows) {
            SCOPED_TRACE("case \"" + row.name + (pipe ? "\", piped" : "\", seekable") +
                         (row.script.size() > 400
                              ? std::string()
                              : ", script \"" + e2e::visible(row.script) + "\""));
            e2e::Options opt;
            opt.stdin_pipe = pipe;
            opt.files = row.before;
            opt.timeout_ms = timeout_ms;
            const auto run = e2e::run(row.script, opt);
            EXPECT_FALSE(run->r.timed_out) << "the shell did not end in time";
            // Big outputs are compared by size first, to keep a failure readable.
            if (run->r.out.size() != row.out.size())
                ADD_FAILURE() << "stdout has " << run->r.out.size() << " bytes, expected "
                              << row.out.size();
            else
                EXPECT_TRUE(run->r.out == row.out)
                    << "stdout:\n"
                    << e2e::visible(run->r.out.substr(0, 400)) << "\nexpected:\n"
                    << e2e::visible(row.out.substr(0, 400));
            EXPECT_EQ(run->r.err, row.err) << "stderr";
            EXPECT_EQ(run->r.status, row.status) << "exit status";
            for (const auto &[rel, content] : row.after) {
                if (!run->exists(rel)) {
                    ADD_FAILURE() << "expected file " << rel << " is missing";
                    continue;
                }
                const std::string got = run->read(rel);
                EXPECT_EQ(got.size(), content.size()) << "size of " << rel;
                EXPECT_TRUE(got == content) << "contents of " << rel << " differ";
            }
        }
    }
}

TEST(Heredoc, LinesUpToTheDelimiterGoToTheFirstCommand)
{
    check_rows({
        {"two lines, then the shell goes on", "cat << EOF\na\nb\nEOF\necho after\n",
         "a\nb\nafter\n", "", 0},
        {"an empty document", "cat << EOF\nEOF\necho after\n", "after\n", "", 0},
        {"an empty line stays an empty line", "cat << EOF\n\na\n\nEOF\necho after\n",
         "\na\n\nafter\n", "", 0},
        {"the lines are not run", "cat << EOF\necho no\nexit 3\nEOF\necho after\n",
         "echo no\nexit 3\nafter\n", "", 0},
        {"$HOME and $? are kept as typed", "cat << EOF\n$HOME\n'$HOME' \"$?\"\nEOF\n",
         "$HOME\n'$HOME' \"$?\"\n", "", 0},
        {"blanks and tabs are kept", "cat << EOF\n  a  b\t\nEOF\n", "  a  b\t\n", "", 0},
        {"through a pipeline", "cat << EOF | wc -l\n1\n2\n3\nEOF\n", "3\n", "", 0},
        {"into an output file",
         "cat << EOF > out\nx\nEOF\necho after\n",
         "after\n",
         "",
         0,
         {},
         {{"out", "x\n"}}},
        {"a built-in ignores it", "echo hi << EOF\nx\nEOF\necho after\n", "hi\nafter\n", "", 0},
        {"the status before the document is kept", "false\ncat << EOF\n$?\nEOF\necho $?\n",
         "$?\n0\n", "", 0},
        // One line longer than any buffer the shell or a pipe has.
        {"a line of 200000 bytes", "cat << EOF\n" + e2e::repeat("0123456789", 20000) + "\nEOF\n",
         e2e::repeat("0123456789", 20000) + "\n", "", 0},
    });
}

TEST(Heredoc, OnlyALineExactlyTheDelimiterEndsIt)
{
    check_rows({
        {"a trailing blank or lower case is document text",
         "cat << EOF\nEOF \neof\nEOF\necho after\n", "EOF \neof\nafter\n", "", 0},
        {"a leading blank or tab is document text", "cat << EOF\n EOF\n\tEOF\nEOF\n",
         " EOF\n\tEOF\n", "", 0},
        {"a longer line is document text", "cat << EOF\nEOFX\nXEOF\nEOF\n", "EOFX\nXEOF\n", "", 0},
        {"quotes belong to the delimiter", "cat << 'EOF'\nEOF\n'EOF'\necho after\n", "EOF\nafter\n",
         "", 0},
        {"double quotes too", "cat << \"EOF\"\nEOF\n'EOF'\n\"EOF\"\n", "EOF\n'EOF'\n", "", 0},
        {"a quoted blank in the delimiter", "cat << 'E F'\nE F\n'E F'\n", "E F\n", "", 0},
        {"a delimiter is not expanded", "cat << $X\na\n$X\necho after\n", "a\nafter\n", "", 0},
    });
}

TEST(Heredoc, EndOfInputEndsTheDocumentEarly)
{
    check_rows({
        {"after a line end", "cat << EOF\na\nb\n", "a\nb\n", "", 0},
        {"the last line without a line end", "cat << EOF\na\nb", "a\nb\n", "", 0},
        {"right after the operator", "cat << EOF\n", "", "", 0},
        {"the status is the command's", "cat << EOF | wc -l\na\n", "1\n", "", 0},
    });
}

TEST(Heredoc, SeveralInputsOnALine)
{
    check_rows({
        {"both are read, A first; cat gets only B", "cat << A << B\na\nA\nb\nB\necho after\n",
         "b\nafter\n", "", 0},
        {"B's delimiter inside A, A's inside B", "cat << A << B\nB\nA\nA\nB\n", "A\n", "", 0},
        {"a document replaced by a file is read in full",
         "cat << A < f\nzzz\nA\necho after\n",
         "from f\nafter\n",
         "",
         0,
         {{"f", "from f\n"}}},
        {"a file replaced by a document",
         "cat < f << A\nx\nA\n",
         "x\n",
         "",
         0,
         {{"f", "from f\n"}}},
        {"a document and an output file",
         "cat << A > out << B\na\nA\nb\nB\n",
         "",
         "",
         0,
         {},
         {{"out", "b\n"}}},
    });
}

// POSIX cksum: CRC-32 (polynomial 0x04C11DB7, most significant bit first) over the bytes and
// then the length, complemented; printed as "CRC LENGTH".
std::string cksum_line(const std::string &data)
{
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; i++) {
        std::uint32_t c = i << 24;
        for (int k = 0; k < 8; k++)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    std::uint32_t crc = 0;
    auto feed = [&](unsigned char b) { crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xFF]; };
    for (const char ch : data)
        feed(static_cast<unsigned char>(ch));
    for (std::uint64_t n = data.size(); n != 0; n >>= 8)
        feed(static_cast<unsigned char>(n & 0xFF));
    return std::to_string(~crc) + " " + std::to_string(data.size()) + "\n";
}

TEST(Heredoc, ChecksumOfAKnownText)
{
    // Pins the checksum routine the big-document rows rely on (values from POSIX cksum).
    EXPECT_EQ(cksum_line(""), "4294967295 0\n");
    EXPECT_EQ(cksum_line("a\n"), "2418082923 2\n");
    EXPECT_EQ(cksum_line("123456789"), "930766865 9\n");
}

// Numbered lines of varying length, so a lost, doubled or moved piece shows.
std::string big_document(std::size_t at_least)
{
    std::string doc;
    doc.reserve(at_least + 256);
    for (std::size_t i = 0; doc.size() < at_least; i++)
        doc += "line " + std::to_string(i) + " " +
               std::string(i % 97, static_cast<char>('a' + i % 26)) + "\n";
    return doc;
}

// Far past the 64 KiB a pipe holds: the document must neither hang nor lose a byte, on its
// way into a program and into a file.
TEST(Heredoc, TenMebibytesArriveWholeFromAFile)
{
    const std::string doc = big_document(10u << 20);
    const std::string script =
        "cat << EOF | cksum\n" + doc + "EOF\ncat << EOF > out\n" + doc + "EOF\necho after\n";
    check_rows({{"10 MiB, through a pipeline and into a file",
                 script,
                 cksum_line(doc) + "after\n",
                 "",
                 0,
                 {},
                 {{"out", doc}}}},
               {false}, 110000);
}

// On a pipe the shell takes a byte per read, so that nothing past the delimiter is consumed:
// one document, and a long wait.
TEST(Heredoc, TenMebibytesArriveWholeFromAPipe)
{
    const std::string doc = big_document(10u << 20);
    check_rows({{"10 MiB through a pipeline", "cat << EOF | cksum\n" + doc + "EOF\necho after\n",
                 cksum_line(doc) + "after\n", "", 0}},
               {true}, 110000);
}
} // namespace
