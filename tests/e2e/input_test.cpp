// Standard input that is not a terminal: the shell never takes from it what a command
// should read, whether the script comes from a file, a pipe or a writer that lags.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using e2e::Case;

// Each row on a file, on a pipe, and on a pipe fed in awkward pieces.
void check_every_way(const std::vector<Case> &rows)
{
    struct Way {
        const char *name;
        bool pipe;
        std::vector<std::size_t> chunks;
        int pause_ms;
    };
    const Way ways[] = {
        {"a file", false, {}, 0},
        {"a pipe", true, {}, 0},
        {"a pipe fed a few bytes at a time, pausing mid-line", true, {3, 1, 5, 3000}, 1},
        {"a pipe fed in pieces of 1 to 70,000 bytes", true, {1, 7, 4096, 70000, 2}, 0},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        std::vector<Case> cases = rows;
        for (Case &c : cases) {
            c.opt.stdin_pipe = way.pipe;
            c.opt.chunks = way.chunks;
            c.opt.chunk_pause_ms = way.pause_ms;
        }
        e2e::check_all(cases);
    }
}

TEST(Input, ProgramsReadTheLinesThatFollowTheirOwn)
{
    const std::string big(70000, 'w');
    check_every_way({
        {"cat takes the rest", "cat\nhello\necho done\n", "hello\necho done\n", "", 0},
        {"a program that reads one line", "sh -c 'read x; echo got $x'\nfrom-read\necho after\n",
         "got from-read\nafter\n", "", 0},
        {"programs in turn", "sh -c 'read x; echo 1 $x'\na\nsh -c 'read x; echo 2 $x'\nb\n",
         "1 a\n2 b\n", "", 0},
        {"a here-document, then a program", "cat << E\ndoc\nE\nsh -c 'read x; echo $x'\nline\n",
         "doc\nline\n", "", 0},
        {"a program in a pipeline", "sh -c 'read x; echo $x' | cat\nfed\necho after\n",
         "fed\nafter\n", "", 0},
        {"a line longer than a pipe holds", "echo " + big + "\nsh -c 'read x; echo $x'\nnext\n",
         big + "\nnext\n", "", 0},
        {"no line end at the end", "echo a\necho b", "a\nb\n", "", 0},
        {"a program at the end without a line end", "sh -c 'read x; echo [$x]'", "[]\n", "", 0},
    });
}

// A program that repositions a file it reads (GNU head does) leaves the shell where it
// stopped; from a pipe, what it took is gone, as in other shells.
TEST(Input, APositionedFileFollowsTheProgram)
{
    e2e::check_all({{"head -n 1 from a file", "head -n 1\nline1\nline2\necho next\n",
                     "line1\nnext\n", "line2: command not found\n", 0}});
}

} // namespace
