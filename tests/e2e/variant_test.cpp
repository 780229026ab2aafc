// The variant build: a line rejected by a redirection stage ends the shell, and a failed
// readability test of "<" is followed by a second message line.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using e2e::Case;

const std::string kInLt = msg::in_missing("<");

using msg::denied;
using msg::no_such;
using msg::out_missing;

TEST(Variant, ARejectedOutputRedirectionEndsTheShell)
{
    e2e::check_all(
        {
            {"> without a target", "echo a >\necho next\n", "", out_missing(">"), 2},
            {">> before a pipe", "echo a >> | cat\necho next\n", "", out_missing(">>"), 2},
            {"after earlier lines", "echo first\nfalse\necho a >\necho next\n", "first\n",
             out_missing(">"), 2},
            // Not a rejection: the line goes on without a usable output, and so does the shell.
            {"a target that cannot be opened does not end it",
             "echo a > /no/such/dir/f\necho next\n", "next\n", denied("/no/such/dir/f"), 0},
        },
        TINDLE_VARIANT_BIN);
}

TEST(Variant, ARejectedInputRedirectionEndsTheShell)
{
    e2e::check_all(
        {
            // Without an operand the readability test never runs: one line only.
            {"< without an operand", "cat <\necho next\n", "", kInLt, 2},
            {"<< before a pipe", "cat << | wc\necho next\n", "",
             "tindle: <<: must be followed by an infile\n", 2},
            {"files made before the rejection stay",
             "echo a > out < missing\necho next\n",
             "",
             no_such("missing") + kInLt,
             2,
             {{"out", "old\n"}},
             {{"out", ""}}},
            {"a here-document line is not rejected", "cat << EOF\nx\nEOF\necho next\n", "x\nnext\n",
             "", 0},
        },
        TINDLE_VARIANT_BIN);
}

TEST(Variant, AFailedReadabilityTestWritesASecondLine)
{
    e2e::check_all(
        {
            {"missing file", "cat < missing\necho next\n", "", no_such("missing") + kInLt, 2},
            {"a directory", "cat < /tmp\necho next\n", "", denied("/tmp") + kInLt, 2},
            {"a quoted name", "cat < 'no file'\n", "", no_such("no file") + kInLt, 2},
            {"the second of two inputs",
             "cat < a < missing\n",
             "",
             no_such("missing") + kInLt,
             2,
             {{"a", "a\n"}}},
            {"a readable file still works",
             "cat < a\necho next\n",
             "a\nnext\n",
             "",
             0,
             {{"a", "a\n"}}},
        },
        TINDLE_VARIANT_BIN);
}

// The same scripts against the default build: the line is dropped and the shell goes on.
TEST(Variant, TheDefaultBuildGoesOn)
{
    e2e::check_all({
        {"output rejected", "echo a >\necho $?\necho next\n", "2\nnext\n", out_missing(">"), 0},
        {"readability test failed: one line only", "cat < missing\necho $?\n", "2\n",
         no_such("missing"), 0},
        {"input without operand", "cat <\necho next\n", "next\n", kInLt, 0},
    });
}

} // namespace
