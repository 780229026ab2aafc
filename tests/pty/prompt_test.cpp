// The prompt, the end of input and the history, at a terminal.
#include "messages.h"
#include "terminal.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using ptyt::run_line;

const char *const kUp = "\x1b[A";

TEST(Prompt, IsTheWorkingDirectoryThenDollarSpace)
{
    for (const std::string cwd : {"", "/", "/tmp"}) {
        SCOPED_TRACE("started in \"" + cwd + "\"");
        ptyt::Session s({}, cwd);
        const std::string prompt = (cwd.empty() ? s.dir() : cwd) + "$ ";
        EXPECT_TRUE(s.expect(prompt));
        EXPECT_EQ(s.screen().rfind(prompt, 0), 0u) << "text before the first prompt:\n"
                                                   << ptyt::visible(s.screen());
    }
}

TEST(Prompt, FollowsCd)
{
    const struct {
        std::string target; // relative names are made inside the scratch directory
        std::string shown;  // relative: under the scratch directory
        bool absolute;
    } rows[] = {
        {"/tmp", "/tmp", true},
        {"/", "/", true},
        {"sub", "/sub", false},
        {"sub/deeper", "/sub/deeper", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("cd " + row.target);
        ptyt::Session s;
        std::filesystem::create_directories(s.dir() + "/sub/deeper");
        ASSERT_TRUE(s.expect(s.dir() + "$ "));
        const std::string prompt = (row.absolute ? "" : s.dir()) + row.shown + "$ ";
        EXPECT_TRUE(run_line(s, "cd " + row.target, prompt));
        s.send("\x04");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

TEST(Prompt, CtrlDEndsTheShellWithTheLastStatus)
{
    const struct {
        std::vector<std::string> lines;
        int status;
    } rows[] = {
        {{}, 0},
        {{"false"}, 1},
        {{"false", "true"}, 0},
        {{"nosuchcmd"}, 127},
        {{"cat < missing"}, 2},
    };
    for (const auto &row : rows) {
        std::string trace = "lines:";
        for (const auto &l : row.lines)
            trace += " \"" + l + "\"";
        SCOPED_TRACE(trace);
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        for (const auto &l : row.lines)
            ASSERT_TRUE(run_line(s, l, prompt));
        s.send("\x04");
        EXPECT_EQ(s.wait_exit(), row.status);
        EXPECT_EQ(s.since_mark().find_first_not_of("\r\n"), std::string::npos)
            << "written after Ctrl-D:\n"
            << ptyt::visible(s.since_mark());
    }
}

TEST(Prompt, EmptyLineEndsTheShellSilently)
{
    // Such a line never reaches the history: the shell is gone before another line is read.
    for (const std::string line : {"", "   "}) {
        SCOPED_TRACE("line \"" + line + "\"");
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        s.send(line + "\r");
        EXPECT_EQ(s.wait_exit(), 2);
        EXPECT_EQ(s.since_mark().find_first_not_of(" \r\n"), std::string::npos)
            << "more than the echo of the line:\n"
            << ptyt::visible(s.since_mark());
    }
}

TEST(Prompt, UpArrowRecallsHistory)
{
    const struct {
        std::vector<std::string> lines; // typed and run first
        int ups;                        // then this many up arrows and Enter
        std::string output;             // what running it writes, on a line of its own
    } rows[] = {
        {{"echo first"}, 1, "first"},
        {{"echo one", "echo two"}, 1, "two"},
        {{"echo one", "echo two"}, 2, "one"},
        // Past the oldest entry the oldest stays.
        {{"echo one"}, 3, "one"},
        // A line that failed still went into the history.
        {{"nosuchcmd", "echo two"}, 2, "nosuchcmd: " + msg::kNotFound},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("after " + std::to_string(row.lines.size()) + " lines, " +
                     std::to_string(row.ups) + " up arrows");
        ptyt::Session s;
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        for (const auto &l : row.lines)
            ASSERT_TRUE(run_line(s, l, prompt));
        for (int i = 0; i < row.ups; i++)
            s.send(kUp);
        s.send("\r");
        // The output starts a line of its own, which the redrawn line never does.
        EXPECT_TRUE(s.expect("\n" + row.output));
        EXPECT_TRUE(s.expect("\n" + prompt));
        s.send("\x04");
        s.wait_exit();
    }
}

} // namespace
