// The line handler's rules, in one place: what each stage's verdict does to the status, to
// the line's documents and to the shell.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "env.h"
#include "fixtures.h"
#include "ox_capture.h"
#include "reader.h"
#include "shell.h"

namespace
{

// Standard input for the time of a test: a file holding text, rewound; what is left of it
// afterwards tells which documents were read.
class Input
{
  public:
    explicit Input(const std::string &text)
    {
        saved_ = dup(0);
        const int fd = open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        lseek(fd, 0, SEEK_SET);
        dup2(fd, 0);
        close(fd);
    }
    ~Input()
    {
        dup2(saved_, 0);
        close(saved_);
    }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;
    std::string rest() const
    {
        ox_input_sync();
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = read(0, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

  private:
    int saved_ = -1;
};

TEST(LineHandler, TheLinesRules)
{
    const struct {
        const char *line;
        int before;
        int status;
        int result;       // 1: the shell ends
        const char *rest; // of "doc\nE\nnext\n" on standard input
    } rows[] = {
        // A line that fails the syntax check gets 2, whatever the status was, and ends the shell.
        {"| x", 0, 2, 1, "doc\nE\nnext\n"},
        {"| x", 130, 2, 1, "doc\nE\nnext\n"},
        {"echo 'a", 1, 2, 1, "doc\nE\nnext\n"},
        // A line a redirection check rejects gets 2 and the shell goes on; its documents are
        // read and dropped.
        {"cat << E >", 0, 2, 0, "next\n"},
        {"cat << E < missing", 127, 2, 0, "next\n"},
        {"cat <", 0, 2, 0, "doc\nE\nnext\n"},
        // A line of redirections alone keeps the status; one whose output fails gets 1.
        {"> f", 5, 5, 0, "doc\nE\nnext\n"},
        {"> /no/such/dir/f", 0, 1, 0, "doc\nE\nnext\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        fixtures::Scratch scratch;
        Input in("doc\nE\nnext\n");
        char path[] = "PATH=/usr/bin:/bin";
        char *env[] = {path, nullptr};
        t_data data = {init_env(env), row.before, nullptr};
        ASSERT_NE(data.env, nullptr);
        std::string line = row.line;
        int result = -1;
        ox_capture_fd(2, [&] { result = ox_tindle(&data, line.data()); });
        EXPECT_EQ(data.exit_code, row.status);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(in.rest(), row.rest);
        ox_lstclear(data.env, env_del);
        free(data.env);
        free(data.exit_code_str);
    }
}

} // namespace
