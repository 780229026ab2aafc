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

// A line longer than a pipe holds, made here; the other rows, on the same four inputs (## stdin:
// file pipe trickle pieces), are in cases/input.test.sh.
TEST(Input, ProgramsReadTheLinesThatFollowTheirOwn)
{
    const std::string big(70000, 'w');
    check_every_way({
        {"a line longer than a pipe holds", "echo " + big + "\nsh -c 'read x; echo $x'\nnext\n",
         big + "\nnext\n", "", 0},
    });
}

} // namespace
