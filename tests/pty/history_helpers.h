// What the history tests share: a home directory, files read and written whole, sessions that
// type lines or recall them, and a second user where the tests run as root.
#pragma once

#include "messages.h"
#include "terminal.h"

#include "other_user.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace histt
{

using ptyt::run_line;

inline const char *const kUp = "\x1b[A";
inline const char *const kCtrlD = "\x04";

using other::as_nobody;
using other::kNobody;
using other::kNogroup;
using other::setpriv_program;

// A home directory that outlives the sessions started in it.
struct Home {
    std::string dir = scratch::make("tindle-home");
    ~Home()
    {
        scratch::remove_tree(dir);
    }
    std::string file() const
    {
        return dir + "/.tindle_history";
    }
};

inline bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline bool is_regular(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The text of a symbolic link; "" when path is none.
inline std::string link_text(const std::string &path)
{
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

inline std::string read_file(const std::string &path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text;
}

inline int mode_of(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

inline struct stat status_of(const std::string &path)
{
    struct stat st;
    std::memset(&st, 0, sizeof st);
    lstat(path.c_str(), &st);
    return st;
}

// The names in a directory.
inline std::set<std::string> names_in(const std::string &dir)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec))
        names.insert(e.path().filename().string());
    return names;
}

inline std::size_t count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// "echo <prefix><from>\n" ... "echo <prefix><to>\n".
inline std::string echo_lines(const std::string &prefix, int from, int to)
{
    std::string lines;
    for (int i = from; i <= to; i++)
        lines += "echo " + prefix + std::to_string(i) + "\n";
    return lines;
}

// Starts a session with `env`, runs `lines`, and ends it with Ctrl-D.
inline void session(const std::vector<std::string> &env, const std::vector<std::string> &lines)
{
    ptyt::Session s(env);
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    for (const auto &l : lines)
        ASSERT_TRUE(run_line(s, l, prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// In a started session showing `prompt`: `ups` up arrows, then "echo x" typed behind what they
// recalled, and Enter; the output tells what was recalled ("x" alone when nothing was).
inline std::string recall_in(ptyt::Session &s, const std::string &prompt, int ups)
{
    for (int i = 0; i < ups; i++)
        s.send(kUp);
    s.send("echo x\r");
    if (!s.expect("\r\n") || !s.expect("\n" + prompt))
        return "";
    std::string out = s.screen();
    const std::size_t end = out.rfind("\r\n" + prompt);
    const std::size_t start = out.rfind("\r\n", end - 1);
    return out.substr(start + 2, end - start - 2);
}

// The same in a new session, which then ends.
inline std::string recalled(const std::vector<std::string> &env, int ups)
{
    ptyt::Session s(env);
    const std::string prompt = s.dir() + "$ ";
    if (!s.expect(prompt))
        return "";
    const std::string out = recall_in(s, prompt, ups);
    s.send(kCtrlD);
    s.wait_exit();
    return out;
}

// `ups` up arrows and Enter run "echo `output`" again, and the session ends: the history was
// there in memory, and the screen holds one warning about the file.
inline void recall_then_end(ptyt::Session &s, int ups, const std::string &output,
                            const std::string &prompt)
{
    for (int i = 0; i < ups; i++)
        s.send(kUp);
    s.send("\r");
    EXPECT_TRUE(s.expect("\n" + output + "\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 1u) << ptyt::visible(s.screen());
}

} // namespace histt
