// Here-documents read from a script: the lines come from standard input itself, with no
// "> " prompt and no echo, and the shell reads on from the line after the delimiter. Each
// row runs on a seekable file and on a pipe, which the shell cannot seek back on.
#include "harness.h"

#include <gtest/gtest.h>

namespace
{

TEST(Heredoc, LinesUpToTheDelimiterGoToTheFirstCommand)
{
    e2e::check_all(e2e::on_file_and_pipe({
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
    }));
}

TEST(Heredoc, OnlyALineExactlyTheDelimiterEndsIt)
{
    e2e::check_all(e2e::on_file_and_pipe({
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
    }));
}

TEST(Heredoc, EndOfInputEndsTheDocumentEarly)
{
    e2e::check_all(e2e::on_file_and_pipe({
        {"after a line end", "cat << EOF\na\nb\n", "a\nb\n", "", 0},
        {"the last line without a line end", "cat << EOF\na\nb", "a\nb\n", "", 0},
        {"right after the operator", "cat << EOF\n", "", "", 0},
        {"the status is the command's", "cat << EOF | wc -l\na\n", "1\n", "", 0},
    }));
}

TEST(Heredoc, SeveralInputsOnALine)
{
    e2e::check_all(e2e::on_file_and_pipe({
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
    }));
}

} // namespace
