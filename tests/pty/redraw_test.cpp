// What the screen shows after Ctrl-\ is the line that Enter runs: the key's text goes at the
// cursor, behind Readline's back, and the line being edited is drawn again after it. Seen on
// two terminals: the driver's TERM=dumb output rendered by a screen model, and tmux, a
// terminal emulator, with its own terminal type.
#include "child.h"
#include "scratch.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

const char *const kCtrlBackslash = "\x1c";
const char *const kBackspace = "\x7f";
const char *const kLeft = "\x1b[D";
const char *const kCtrlA = "\x01";

// A terminal the shell runs on, as the test sees it.
class Terminal
{
  public:
    virtual ~Terminal() = default;
    virtual void send(const std::string &bytes) = 0;
    // The line the cursor is on, without trailing blanks; the whole screen in *shown.
    virtual std::string cursor_line(std::string *shown) = 0;
    // Whether the screen holds a line that is exactly `line`.
    virtual bool has_line(const std::string &line) = 0;
    virtual std::string home() const = 0;
    // A pause after a key, as a user leaves between two: the shell has handled it.
    virtual void settle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    // Waits until the cursor line is `want`; a test failure showing the screen otherwise.
    bool wait_cursor_line(const std::string &want, int timeout_ms = 5000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::string shown;
        std::string got;
        do {
            got = cursor_line(&shown);
            if (got == want)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Clock::now() < deadline);
        ADD_FAILURE() << "the cursor line is \"" << ptyt::visible(got) << "\", not \""
                      << ptyt::visible(want) << "\"; the screen:\n"
                      << shown;
        return false;
    }
    bool wait_line(const std::string &line, int timeout_ms = 5000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            if (has_line(line))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Clock::now() < deadline);
        std::string shown;
        cursor_line(&shown);
        ADD_FAILURE() << "no line \"" << ptyt::visible(line) << "\" on the screen:\n" << shown;
        return false;
    }
};

// The driver's terminal, TERM=dumb, through the screen model.
class DumbTerminal : public Terminal
{
  public:
    void send(const std::string &bytes) override
    {
        s_.send(bytes);
    }
    std::string cursor_line(std::string *shown) override
    {
        s_.pump(5);
        const ptyt::Screen sc = ptyt::render(s_.screen());
        EXPECT_EQ(sc.unknown, "") << "bytes a dumb terminal does not know";
        shown->clear();
        for (const auto &l : sc.lines)
            *shown += ptyt::visible(l) + "\n";
        return sc.cursor_line();
    }
    bool has_line(const std::string &line) override
    {
        s_.pump(5);
        for (const auto &l : ptyt::render(s_.screen()).lines)
            if (l == line)
                return true;
        return false;
    }
    std::string home() const override
    {
        return s_.dir();
    }
    void settle() override
    {
        s_.pump(30);
    }

  private:
    ptyt::Session s_;
};

// Runs argv (a program in /usr/bin) with standard input from /dev/null and puts what it
// wrote on standard output in *out. False, with a test failure, when it fails or takes
// more than 5 s.
bool run_tool(const std::vector<std::string> &argv, std::string *out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
    }
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> args = argv;
    std::vector<char *> av;
    for (auto &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> vars;
    for (char **e = environ; *e != nullptr; ++e)
        vars.emplace_back(*e);
    std::vector<char *> ev;
    for (auto &v : vars)
        ev.push_back(v.data());
    ev.push_back(nullptr);
    const std::string path = "/usr/bin/" + argv[0];
    child::Setup setup;
    setup.dir = "/";
    setup.path = path.c_str();
    setup.argv = av.data();
    setup.envp = ev.data();
    setup.in = null;
    setup.out = fds[1];
    setup.who = "tmux";
    const pid_t pid = fork();
    if (pid == 0)
        child::exec_child(setup);
    close(fds[1]);
    close(null);
    const auto deadline = Clock::now() + std::chrono::milliseconds(5000);
    out->clear();
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out->append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int ws = 0;
    if (pid > 0) {
        while (waitpid(pid, &ws, WNOHANG) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (waitpid(pid, &ws, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &ws, 0);
        }
    }
    if (pid < 0 || child::decode_status(ws) != 0) {
        ADD_FAILURE() << argv[0] << " " << (argv.size() > 3 ? argv[3] : "") << " failed: status "
                      << child::decode_status(ws) << "\n"
                      << *out;
        return false;
    }
    return true;
}

// tmux, a server of its own on a socket in a scratch directory, with one 80x24 window that
// runs the shell in TERM=tmux-256color, the terminal tmux emulates.
class TmuxTerminal : public Terminal
{
  public:
    TmuxTerminal()
    {
        home_ = scratch::make("tindle-tmux");
        socket_ = home_ + "/.tmux";
        const std::string rc = home_ + "/.inputrc";
        std::ofstream(rc).flush();
        std::string out;
        started_ = run_tool({"tmux",
                             "-S",
                             socket_,
                             "-f",
                             "/dev/null",
                             "new-session",
                             "-d",
                             "-x",
                             "80",
                             "-y",
                             "24",
                             "-c",
                             home_,
                             "--",
                             "/usr/bin/env",
                             "-i",
                             "TERM=tmux-256color",
                             "HOME=" + home_,
                             "INPUTRC=" + rc,
                             "PATH=/usr/local/bin:/usr/bin:/bin",
                             "LC_ALL=C",
                             TINDLE_BIN},
                            &out);
    }
    ~TmuxTerminal() override
    {
        std::string out;
        if (started_)
            run_tool({"tmux", "-S", socket_, "kill-server"}, &out);
        scratch::remove_tree(home_);
    }
    void send(const std::string &bytes) override
    {
        std::vector<std::string> argv = {"tmux", "-S", socket_, "send-keys", "-H"};
        for (const char c : bytes) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
            argv.emplace_back(hex);
        }
        std::string out;
        run_tool(argv, &out);
    }
    std::string cursor_line(std::string *shown) override
    {
        std::string y;
        if (!run_tool({"tmux", "-S", socket_, "display-message", "-p", "#{cursor_y}"}, &y) ||
            !run_tool({"tmux", "-S", socket_, "capture-pane", "-p"}, shown))
            return "";
        const std::vector<std::string> lines = split(*shown);
        const std::size_t row = static_cast<std::size_t>(std::stoul(y));
        return row < lines.size() ? lines[row] : "";
    }
    bool has_line(const std::string &line) override
    {
        std::string shown;
        if (!run_tool({"tmux", "-S", socket_, "capture-pane", "-p"}, &shown))
            return false;
        for (const auto &l : split(shown))
            if (l == line)
                return true;
        return false;
    }
    std::string home() const override
    {
        return home_;
    }
    bool started() const
    {
        return started_;
    }

  private:
    static std::vector<std::string> split(const std::string &text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            l.erase(l.find_last_not_of(' ') + 1);
            lines.push_back(l);
        }
        return lines;
    }

    std::string home_;
    std::string socket_;
    bool started_ = false;
};

std::string last_history_line(const std::string &home)
{
    std::ifstream in(home + "/.tindle_history");
    std::string line;
    std::string last;
    while (std::getline(in, line))
        last = line;
    return last;
}

// The key among edits, on both terminals: the screen's line after the edits is the prompt
// and what Enter then runs, as the history file records it, and what it prints.
const struct {
    std::string name;
    std::vector<std::string> keys;
    std::string line;   // the line the keys leave
    std::string output; // what running it prints
} kEdits[] = {
    {"the key, a letter, two backspaces",
     {"echo abc", kCtrlBackslash, "d", kBackspace, kBackspace},
     "echo ab",
     "ab"},
    {"the key with the cursor inside the line",
     {"echo abc", kLeft, kLeft, kCtrlBackslash, "X"},
     "echo aXbc",
     "aXbc"},
    {"the key on an empty line", {kCtrlBackslash, "echo z"}, "echo z", "z"},
    {"the key twice", {"echo ab", kCtrlBackslash, kCtrlBackslash, "c"}, "echo abc", "abc"},
    {"the key, then an edit at the start", {"cho q", kCtrlBackslash, kCtrlA, "e"}, "echo q", "q"},
};

void edit_and_run(Terminal &t)
{
    const std::string prompt = t.home() + "$";
    ASSERT_TRUE(t.wait_cursor_line(prompt));
    for (const auto &row : kEdits) {
        SCOPED_TRACE(row.name);
        for (const auto &k : row.keys) {
            t.send(k);
            t.settle();
        }
        ASSERT_TRUE(t.wait_cursor_line(prompt + " " + row.line));
        t.send("\r");
        EXPECT_TRUE(t.wait_line(row.output));
        EXPECT_EQ(last_history_line(t.home()), row.line);
        ASSERT_TRUE(t.wait_cursor_line(prompt));
    }
}

// The document's "> " prompt: the reader child holds the line and draws it again.
void edit_a_document(Terminal &t)
{
    const std::string prompt = t.home() + "$";
    ASSERT_TRUE(t.wait_cursor_line(prompt));
    t.send("cat << EOF\r");
    ASSERT_TRUE(t.wait_cursor_line(">"));
    for (const std::string k : {"ab", kCtrlBackslash, "c", kBackspace, "d"}) {
        t.send(k);
        t.settle();
    }
    ASSERT_TRUE(t.wait_cursor_line("> abd"));
    t.send("\rEOF\r");
    EXPECT_TRUE(t.wait_line("abd"));
    EXPECT_TRUE(t.wait_cursor_line(prompt));
}

TEST(Redraw, AfterCtrlBackslashTheScreenShowsTheLineThatRuns)
{
    DumbTerminal t;
    edit_and_run(t);
}

TEST(Redraw, AfterCtrlBackslashAtTheDocumentPromptTooTheScreenShowsTheLine)
{
    DumbTerminal t;
    edit_a_document(t);
}

TEST(Redraw, InTmuxTheScreenShowsTheLineThatRuns)
{
    TmuxTerminal t;
    ASSERT_TRUE(t.started());
    edit_and_run(t);
}

TEST(Redraw, InTmuxAtTheDocumentPromptTooTheScreenShowsTheLine)
{
    TmuxTerminal t;
    ASSERT_TRUE(t.started());
    edit_a_document(t);
}

} // namespace
