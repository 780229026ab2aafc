// Command list: one command per segment, expanded and unquoted words, the
// line's descriptors at both ends, and what releasing it closes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmds.h"
#include "env.h"
#include "ox_capture.h"

namespace
{

using Words = std::vector<std::string>;

// F_GETFD only reads the descriptor's flags, so the probe changes nothing. A closed number gives
// -1, and so does the -1 that a Pipe holds when pipe2 failed.
bool IsOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

// Owns both ends of a pipe, yet lets the code under test close either one first. The destructor
// knows an end closed elsewhere only by its number being unused, so nothing else should be opened
// on that number while the Pipe lives.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            read_end = fds[0];
            write_end = fds[1];
        }
    }
    ~Pipe()
    {
        // An end numbered 0 to 2, possible when a standard stream was closed at the start, is left
        // open here.
        if (read_end > 2 && IsOpen(read_end))
            close(read_end);
        if (write_end > 2 && IsOpen(write_end))
            close(write_end);
    }
    // A copy would hold the same two numbers, and both destructors would try to close them.
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
};

class CmdsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The values carry the characters that split a line: a blank in X and Y, a quote in Q, a
        // pipe in P. A word expanded from them must stay one word of one command.
        const char *strings[] = {"HOME=/home/u", "USER=bob", "X=a b", "Y=ls -l",
                                 "Q=it's",       "P=x|y",    nullptr};
        data_.env = init_env(const_cast<char **>(strings));
        // On the heap because TearDown frees it; tests that need a failing $? free it themselves
        // and leave null, which free accepts.
        data_.exit_code_str = strdup("127");
        ASSERT_NE(data_.env, nullptr);
    }
    void TearDown() override
    {
        ox_lstclear(data_.env, env_del);
        free(data_.env);
        free(data_.exit_code_str);
    }
    // Clearing the list deletes the nodes and their commands, which also closes the recorded
    // descriptors above 2. The head pointer is an allocation of its own and goes last.
    static void Release(t_list **cmds)
    {
        ox_lstclear(cmds, ox_cmddel);
        free(cmds);
    }
    // The pointers are borrowed from the list and dangle once Release has run. An empty list gives
    // an empty vector.
    static std::vector<t_cmd *> Commands(t_list **cmds)
    {
        std::vector<t_cmd *> out;
        for (t_list *node = *cmds; node != nullptr; node = node->next)
            out.push_back(static_cast<t_cmd *>(node->content));
        return out;
    }
    static Words Args(const t_cmd *cmd)
    {
        Words out;
        for (size_t i = 0; cmd->args != nullptr && cmd->args[i] != nullptr; i++)
            out.push_back(cmd->args[i]);
        return out;
    }
    t_data data_{};
};

TEST_F(CmdsTest, BuildsOneCommandPerSegment)
{
    struct Row {
        const char *line;
        std::vector<Words> commands;
    };
    // A segment with no characters makes no command, while one of blanks makes a command without
    // words: "|a||b|" gives two commands, but "ls |  | wc" gives three, the middle one empty. An
    // unset variable still leaves an empty word, so "echo $NOPE x" has three words.
    const std::vector<Row> rows = {
        {"ls -l | wc -l", {{"ls", "-l"}, {"wc", "-l"}}},
        {"echo a | cat", {{"echo", "a"}, {"cat"}}},
        {"echo 'a | b' | cat", {{"echo", "a | b"}, {"cat"}}},
        {"echo $X", {{"echo", "a b"}}},
        {"echo $NOPE", {{"echo", ""}}},
        {"echo $NOPE x", {{"echo", "", "x"}}},
        {"$Y", {{"ls -l"}}},
        {"echo '$X'", {{"echo", "$X"}}},
        {"echo \"$X\"'$X'", {{"echo", "a b$X"}}},
        {"echo $P | cat", {{"echo", "x|y"}, {"cat"}}},
        {"echo $Q", {{"echo", "it's"}}},
        {"echo \"$Q\" $?", {{"echo", "it's", "127"}}},
        {"echo '' \"\"", {{"echo", "", ""}}},
        {"ls |  | wc", {{"ls"}, {}, {"wc"}}},
        {"|a||b|", {{"a"}, {"b"}}},
        {"  cat   -e  ", {{"cat", "-e"}}},
        {"a | b | c | d", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"", {}},
        {"   ", {{}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("line [") + row.line + "]");
        // 0 and 1 are never closed, so the line's ends can be told apart
        // without descriptors of its own.
        t_list **cmds = ox_parse_cmds(&data_, row.line, 0, 1);
        ASSERT_NE(cmds, nullptr);
        const std::vector<t_cmd *> list = Commands(cmds);
        ASSERT_EQ(list.size(), row.commands.size());
        for (size_t i = 0; i < list.size(); i++) {
            SCOPED_TRACE("command " + std::to_string(i));
            const t_cmd *cmd = list[i];
            // Holds for a command without words too: its args is a table whose first slot is
            // already null.
            ASSERT_NE(cmd->args, nullptr);
            EXPECT_EQ(Args(cmd), row.commands[i]);
            // Compares addresses, not text: executable shares the string of args[0], and both are
            // null when there are no words.
            EXPECT_EQ(cmd->executable, cmd->args[0]);
            // Only the outer ends are recorded. In "a | b | c | d" the first command has 0 as
            // input, the last has 1 as output, and every other slot is kNoFd; a lone command gets
            // both.
            EXPECT_EQ(cmd->fd_in, i == 0 ? 0 : kNoFd);
            EXPECT_EQ(cmd->fd_out, i + 1 == list.size() ? 1 : kNoFd);
            EXPECT_EQ(cmd->pid, 0);
        }
        Release(cmds);
    }
}

TEST_F(CmdsTest, LineDescriptorsGoToBothEnds)
{
    struct Row {
        const char *line;
        size_t commands;
    };
    for (const Row &row : std::vector<Row>{{"cat", 1}, {"ls | wc", 2}, {"a | b | c", 3}}) {
        SCOPED_TRACE(row.line);
        Pipe in, out;
        t_list **cmds = ox_parse_cmds(&data_, row.line, in.read_end, out.write_end);
        ASSERT_NE(cmds, nullptr);
        const std::vector<t_cmd *> list = Commands(cmds);
        ASSERT_EQ(list.size(), row.commands);
        EXPECT_EQ(list.front()->fd_in, in.read_end);
        EXPECT_EQ(list.back()->fd_out, out.write_end);
        // Parsing only records the descriptors; they stay open until the list is released.
        EXPECT_TRUE(IsOpen(in.read_end));
        EXPECT_TRUE(IsOpen(out.write_end));
        Release(cmds);
        EXPECT_FALSE(IsOpen(in.read_end));
        EXPECT_FALSE(IsOpen(out.write_end));
        // The opposite ends were never handed over, so they must survive the release.
        EXPECT_TRUE(IsOpen(in.write_end));
        EXPECT_TRUE(IsOpen(out.read_end));
    }
}

TEST_F(CmdsTest, EmptyLineClosesLineDescriptors)
{
    for (const char *line : {"", "|", "||"}) {
        SCOPED_TRACE(std::string("line [") + line + "]");
        Pipe in, out;
        t_list **cmds = ox_parse_cmds(&data_, line, in.read_end, out.write_end);
        ASSERT_NE(cmds, nullptr);
        // Success with no commands: the head exists but holds null. No command can carry the
        // descriptors to a later release, so the parse itself has to close them.
        EXPECT_EQ(*cmds, nullptr);
        EXPECT_FALSE(IsOpen(in.read_end));
        EXPECT_FALSE(IsOpen(out.write_end));
        EXPECT_TRUE(IsOpen(in.write_end));
        free(cmds);
    }
}

TEST_F(CmdsTest, StandardDescriptorsAreNeverClosed)
{
    // The test may itself be started with a standard stream closed, so the state before is
    // compared rather than assumed open.
    const bool was_open[3] = {IsOpen(0), IsOpen(1), IsOpen(2)};
    for (const char *line : {"", "cat | wc", "cat"}) {
        SCOPED_TRACE(std::string("line [") + line + "]");
        t_list **cmds = ox_parse_cmds(&data_, line, 0, 1);
        ASSERT_NE(cmds, nullptr);
        for (t_cmd *cmd : Commands(cmds)) {
            // Puts 2 into an unused input slot so that the release meets it as well; in "cat | wc"
            // that is the input of wc.
            if (cmd->fd_in == kNoFd)
                cmd->fd_in = 2;
        }
        Release(cmds);
        for (int fd = 0; fd < 3; fd++)
            EXPECT_EQ(IsOpen(fd), was_open[fd]) << "descriptor " << fd;
    }
}

// A null status text makes every $? fail without a message, which reaches
// the release path of the list while descriptors are recorded in it.
TEST_F(CmdsTest, FailedFillReleasesListAndLeavesDescriptorsToCaller)
{
    free(data_.exit_code_str);
    data_.exit_code_str = nullptr;
    // The failing word sits in the first, last and middle command, and once after an empty command
    // and a good word, so the release meets lists filled to different depths.
    for (const char *line :
         {"echo $?", "echo $? | cat", "cat | echo $?", "a | b $? | c", "a | | echo x $?"}) {
        SCOPED_TRACE(line);
        Pipe in, out;
        t_list **cmds = nullptr;
        const OxWritten err = ox_capture_fd(2, [&] {
            cmds = ox_parse_cmds(&data_, line, in.read_end, out.write_end);
            return 0;
        });
        EXPECT_EQ(cmds, nullptr);
        EXPECT_EQ(err.bytes, "");
        // Unlike after a successful parse, the caller still owns both ends; here the Pipe
        // destructors close them.
        EXPECT_TRUE(IsOpen(in.read_end));
        EXPECT_TRUE(IsOpen(out.write_end));
        if (cmds != nullptr)
            Release(cmds);
    }
}

TEST_F(CmdsTest, FillerStopsAtFailingWord)
{
    free(data_.exit_code_str);
    data_.exit_code_str = nullptr;
    // Three words and a fourth slot left null by calloc, which ends the table.
    char **args = static_cast<char **>(calloc(4, sizeof(char *)));
    args[0] = strdup("'$HOME'$USER");
    args[1] = strdup("$?");
    args[2] = strdup("'x'");
    t_cmd *cmd = static_cast<t_cmd *>(calloc(1, sizeof(t_cmd)));
    t_list element = {cmd, nullptr};

    EXPECT_EQ(ox_cmd_filler(&data_, &element, args), 1);
    // Words are replaced in place, in order: the single quotes keep $HOME literal and $USER
    // becomes bob. The failing word and those after it keep their raw text.
    EXPECT_STREQ(args[0], "$HOMEbob");
    EXPECT_STREQ(args[1], "$?");
    EXPECT_STREQ(args[2], "'x'");
    // On failure the command takes nothing over, so the table still belongs to the test, which
    // frees it below.
    EXPECT_EQ(cmd->args, nullptr);
    EXPECT_EQ(cmd->executable, nullptr);
    EXPECT_EQ(ox_cmd_filler(&data_, &element, nullptr), 1);
    ox_freer_tab(args);
    free(cmd);
}

TEST_F(CmdsTest, DeleterClosesOnlyRecordedDescriptorsAboveTwo)
{
    struct Row {
        const char *name;
        bool record_in;
        bool record_out;
    };
    const std::vector<Row> rows = {
        {"both recorded", true, true},
        {"input already closed by its runner", false, true},
        {"output already closed by its runner", true, false},
        {"nothing recorded", false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Pipe p;
        t_cmd *cmd = static_cast<t_cmd *>(calloc(1, sizeof(t_cmd)));
        // kNoFd stands for an end that somebody else has dealt with. The real end stays open in p,
        // which shows that the deleter leaves unrecorded descriptors alone.
        cmd->fd_in = row.record_in ? p.read_end : kNoFd;
        cmd->fd_out = row.record_out ? p.write_end : kNoFd;
        ox_cmddel(cmd);
        EXPECT_EQ(IsOpen(p.read_end), !row.record_in);
        EXPECT_EQ(IsOpen(p.write_end), !row.record_out);
    }
}

TEST_F(CmdsTest, DeleterReleasesPathOfItsOwn)
{
    // A path found for the command is its own string; a command that never
    // ran still points at args[0]. Both are released exactly once (the
    // sanitizer build tells a leak or a double release).
    t_list **cmds = ox_parse_cmds(&data_, "ls -l | wc | cat", 0, 1);
    ASSERT_NE(cmds, nullptr);
    const std::vector<t_cmd *> list = Commands(cmds);
    ASSERT_EQ(list.size(), 3u);
    // Overwriting the pointer loses nothing, since the old string is still held by args[0].
    list[0]->executable = strdup("/bin/ls");
    // Covers a null executable while args still holds words.
    list[1]->executable = nullptr;
    EXPECT_STREQ(list[2]->executable, "cat");
    Release(cmds);
}

} // namespace
