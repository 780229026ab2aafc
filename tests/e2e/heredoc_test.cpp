// Here-documents read from a script, on a seekable file and on a pipe, which the shell cannot
// seek back on: the rows that need code (cases/heredoc.test.sh has the others).
#include "harness.h"

#include <gtest/gtest.h>

namespace
{

// One line longer than any buffer the shell or a pipe has: made here, where the other rows are
// in cases/heredoc.test.sh.
TEST(Heredoc, LinesUpToTheDelimiterGoToTheFirstCommand)
{
    e2e::check_all(e2e::on_file_and_pipe({
        {"a line of 200000 bytes", "cat << EOF\n" + e2e::repeat("0123456789", 20000) + "\nEOF\n",
         e2e::repeat("0123456789", 20000) + "\n", "", 0},
    }));
}

} // namespace
