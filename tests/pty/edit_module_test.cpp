// The Readline module, which a terminal session loads from beside the shell's binary. A shell
// whose module is missing or broken says so once and goes on at the terminal without
// Readline: its prompt on standard error, the line as the terminal hands it over, the keys
// as at Readline's prompt. A module that another user could have put where the shell looks
// never runs.
#include "messages.h"
#include "other_user.h"
#include "scratch.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::size_t count(const std::string &text, const std::string &piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        n++;
    return n;
}

// A shared object that is no module of the shell: the mathematical library, which the
// shell does not load otherwise.
std::string some_library()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find('/');
        if (at != std::string::npos && line.find("/libm.so.6", at) != std::string::npos)
            return line.substr(at);
    }
    return "";
}

// A module installed under the configured prefix comes first for every copy of the shell.
bool installed_module()
{
    struct stat st;
    return lstat(TINDLE_MODULE_INSTALLED, &st) == 0;
}

TEST(EditModule, WithoutItsModuleTheShellSaysSoOnceAndGoesOnWithoutReadline)
{
    if (installed_module())
        GTEST_SKIP() << "a module is installed at " << TINDLE_MODULE_INSTALLED
                     << ": every copy of the shell takes it";
    const std::string library = some_library();
    ASSERT_NE(library, "") << "no libm.so.6 in this process";
    const struct {
        std::string name;
        std::string beside; // copied to the module's place beside the binary; "-": empty
        std::string reason; // the message's end, after the path
    } rows[] = {
        {"no module", "", "cannot open shared object file: No such file or directory"},
        {"an empty file", "-", "file too short"},
        {"another library", library, "undefined symbol: tindle_edit_table_3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string base = scratch::make("tindle-module");
        ASSERT_NE(base, "");
        fs::create_directory(base + "/bin");
        fs::copy_file(TINDLE_BIN, base + "/bin/tindle");
        if (row.beside == "-")
            std::ofstream(base + "/bin/readline.so").flush();
        else if (!row.beside.empty())
            fs::copy_file(row.beside, base + "/bin/readline.so");
        {
            ptyt::Session s({}, "", {base + "/bin/tindle"});
            const std::string prompt = s.dir() + "$ ";
            EXPECT_TRUE(s.expect(msg::kReadlinePrefix + " " + base + "/"));
            EXPECT_TRUE(s.expect("readline.so: " + row.reason + "\r\n" + prompt));
            ASSERT_TRUE(ptyt::run_line(s, "echo hi", prompt));
            // Ctrl-C drops the line; the terminal has dropped it with the key.
            s.send("echo dropped");
            ASSERT_TRUE(s.expect("echo dropped"));
            s.send("\x03");
            EXPECT_TRUE(s.expect("\n" + prompt));
            // Ctrl-\ writes its word, and the fresh prompt shows the line the terminal kept:
            // none.
            s.send("echo gone");
            ASSERT_TRUE(s.expect("echo gone"));
            s.send("\x1c");
            EXPECT_TRUE(s.expect("bozoman\r\n" + prompt));
            s.send("echo $?\r");
            EXPECT_TRUE(s.expect("\n0\r\n" + prompt));
            // A document, at its own prompt.
            s.send("cat << E\r");
            EXPECT_TRUE(s.expect("\n> "));
            s.send("doc\r");
            EXPECT_TRUE(s.expect("\n> "));
            s.send("E\r");
            EXPECT_TRUE(s.expect("\ndoc\r\n" + prompt));
            s.send("\x04");
            EXPECT_EQ(s.wait_exit(), 0);
            const std::string screen = s.screen();
            EXPECT_EQ(count(screen, msg::kReadlinePrefix), 1u) << ptyt::visible(screen);
            EXPECT_EQ(screen.find("\ndropped"), std::string::npos) << ptyt::visible(screen);
            EXPECT_EQ(screen.find("\ngone"), std::string::npos) << ptyt::visible(screen);
        }
        scratch::remove_tree(base);
    }
}

// What a test copy of the shell is given: a file copied with its mode.
bool place(const std::string &from, const std::string &to, mode_t mode)
{
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) &&
           chmod(to.c_str(), mode) == 0;
}

// The module that the shell itself is built with.
std::string own_module()
{
    return (fs::path(TINDLE_BIN).parent_path() / "readline.so").string();
}

// A scratch tree that nobody can enter, with a directory in it that every user may write and
// the sticky bit guards, as /tmp; the planted module at planted.so, for anyone to copy.
struct Tree {
    std::string base = scratch::make("tindle-planted");
    std::string shared = base + "/shared";
    std::string planted = base + "/planted.so";
    bool ok = chmod(base.c_str(), 0755) == 0 && mkdir(shared.c_str(), 0700) == 0 &&
              chmod(shared.c_str(), 01777) == 0 && place(TINDLE_PLANTED, planted, 0644);
    ~Tree()
    {
        scratch::remove_tree(base);
    }
    // A directory under base, with its mode whatever the umask.
    bool dir(const std::string &name, mode_t mode) const
    {
        const std::string path = base + "/" + name;
        return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0;
    }
    // The shell copied to name under base, with its own module beside it or not.
    bool shell(const std::string &name, bool with_module) const
    {
        const fs::path bin = base + "/" + name;
        return place(TINDLE_BIN, bin.string(), 0755) &&
               (!with_module ||
                place(own_module(), (bin.parent_path() / "readline.so").string(), 0644));
    }
};

// Someone who can write where the shell looks for its module (a directory beside the build
// tree's or a copy's, in the system's temporary directory, or on the way to it) must not get
// code run in the shell: only a module whose every directory, from /, and the module itself,
// are root's or the user's, and writable by no one else, is loaded; a sticky directory (/tmp)
// is passed to a name of root's or the user's. A module refused costs one line, and the shell
// goes on without Readline; where its own module is found after it, it loads that.
TEST(EditModule, AModuleThatAnotherUserCouldHavePutThereNeverRuns)
{
    if (installed_module())
        GTEST_SKIP() << "a module is installed at " << TINDLE_MODULE_INSTALLED
                     << ": every copy of the shell takes it";
    using other::as_nobody;
    struct Row {
        std::string what;
        bool other_user;   // needs a second user: root only
        std::string shell; // where the copy is, under the tree
        std::function<bool(const Tree &)> set_up;
        std::string refused; // the path refused, under the tree; "" when the shell's own loads
        std::string culprit; // the name another user can change, under the tree
    };
    const std::vector<Row> rows = {
        {"the copy's own module, below the shared directory", false, "shared/own/tindle",
         [](const Tree &t) {
             return t.dir("shared/own", 0755) && t.shell("shared/own/tindle", true);
         },
         "", ""},
        {"another user's lib/tindle beside the copy's directory, in the shared one", true,
         "shared/tree/tindle",
         [](const Tree &t) {
             return t.dir("shared/tree", 0755) && t.shell("shared/tree/tindle", true) &&
                    as_nobody([&] {
                        return mkdir((t.shared + "/lib").c_str(), 0755) == 0 &&
                               mkdir((t.shared + "/lib/tindle").c_str(), 0755) == 0 &&
                               place(t.planted, t.shared + "/lib/tindle/readline.so", 0644);
                    });
         },
         "", ""},
        {"another user's link to a tree of root's, where lib is looked for", true,
         "shared/tree/tindle",
         [](const Tree &t) {
             return t.dir("shared/tree", 0755) && t.shell("shared/tree/tindle", true) &&
                    t.dir("evil", 0755) && t.dir("evil/tindle", 0755) &&
                    place(t.planted, t.base + "/evil/tindle/readline.so", 0644) && as_nobody([&] {
                        return symlink((t.base + "/evil").c_str(), (t.shared + "/lib").c_str()) ==
                               0;
                    });
         },
         "", ""},
        {"another user's module beside a copy in the shared directory", true, "shared/tindle",
         [](const Tree &t) {
             return t.shell("shared/tindle", false) &&
                    as_nobody([&] { return place(t.planted, t.shared + "/readline.so", 0644); });
         },
         "shared/readline.so", "shared/readline.so"},
        {"a copy in another user's directory", true, "nobodys/tindle",
         [](const Tree &t) {
             return t.dir("nobodys", 0755) &&
                    chown((t.base + "/nobodys").c_str(), other::kNobody, other::kNogroup) == 0 &&
                    t.shell("nobodys/tindle", false) && as_nobody([&] {
                        return place(t.planted, t.base + "/nobodys/readline.so", 0644);
                    });
         },
         "nobodys/readline.so", "nobodys"},
        {"a directory its group may write", false, "group/tindle",
         [](const Tree &t) {
             return t.dir("group", 0775) && t.shell("group/tindle", false) &&
                    place(t.planted, t.base + "/group/readline.so", 0644);
         },
         "group/readline.so", "group"},
        {"a directory every user may write, without the sticky bit", false, "open/tindle",
         [](const Tree &t) {
             return t.dir("open", 0777) && t.shell("open/tindle", false) &&
                    place(t.planted, t.base + "/open/readline.so", 0644);
         },
         "open/readline.so", "open"},
        {"a module its group may write", false, "mine/tindle",
         [](const Tree &t) {
             return t.dir("mine", 0755) && t.shell("mine/tindle", false) &&
                    place(t.planted, t.base + "/mine/readline.so", 0664);
         },
         "mine/readline.so", "mine/readline.so"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.other_user && geteuid() != 0) {
            std::cout << "[ skipped  ] " << row.what << ": needs a second user, run as root\n";
            continue;
        }
        Tree tree;
        ASSERT_TRUE(tree.ok) << tree.base;
        ASSERT_TRUE(row.set_up(tree));
        ptyt::Session s({"TINDLE_HISTFILE="}, tree.base, {tree.base + "/" + row.shell});
        const std::string prompt = tree.base + "$ ";
        if (!row.refused.empty()) {
            EXPECT_TRUE(s.expect(msg::on_terminal(msg::module_refused(
                tree.base + "/" + row.refused, tree.base + "/" + row.culprit))));
        }
        ASSERT_TRUE(s.expect(prompt));
        ASSERT_TRUE(ptyt::run_line(s, "echo one", prompt));
        if (row.refused.empty()) {
            // Readline's: the up arrow recalls the line.
            s.send("\x1b[A\r");
            EXPECT_TRUE(s.expect("\none\r\n"));
            EXPECT_TRUE(s.expect(prompt));
        }
        s.send("\x04");
        EXPECT_EQ(s.wait_exit(), 0);
        const std::string screen = s.screen();
        EXPECT_EQ(screen.find("planted code ran"), std::string::npos) << ptyt::visible(screen);
        EXPECT_EQ(count(screen, msg::kReadlinePrefix), row.refused.empty() ? 0u : 1u)
            << ptyt::visible(screen);
    }
}

// The effective user of the process pid; -1 when it cannot be read.
long effective_uid(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            long real = -1;
            long effective = -1;
            std::sscanf(line.c_str(), "Uid: %ld %ld", &real, &effective);
            return effective;
        }
    }
    return -1;
}

// A setuid copy of the shell, started by another user, takes its module only from the paths
// fixed when it was built: whoever starts it chooses where its binary seems to be (a hard link
// in a directory of his), and what lies around it, as glibc ignores $ORIGIN then.
TEST(EditModule, ASetuidCopyTakesItsModuleOnlyFromThePathsFixedWhenBuilt)
{
    const char *setpriv = other::setpriv_program();
    if (setpriv == nullptr)
        GTEST_SKIP() << "needs root and setpriv, to start a setuid copy as another user";
    if (installed_module())
        GTEST_SKIP() << "a module is installed at " << TINDLE_MODULE_INSTALLED;
    Tree tree;
    ASSERT_TRUE(tree.ok) << tree.base;
    struct statvfs fsys;
    ASSERT_EQ(statvfs(tree.base.c_str(), &fsys), 0);
    if ((fsys.f_flag & ST_NOSUID) != 0)
        GTEST_SKIP() << tree.base << " is on a file system mounted nosuid";
    // Root's copy, and beside it, and in the installed layout around it, modules of root's:
    // what the copy takes when root starts it.
    ASSERT_TRUE(tree.dir("bin", 0755) && tree.dir("lib", 0755) && tree.dir("lib/tindle", 0755));
    ASSERT_TRUE(place(TINDLE_BIN, tree.base + "/bin/tindle", 04755));
    ASSERT_TRUE(place(tree.planted, tree.base + "/bin/readline.so", 0644));
    ASSERT_TRUE(place(tree.planted, tree.base + "/lib/tindle/readline.so", 0644));
    ptyt::Session s(
        {"TINDLE_HISTFILE="}, tree.base,
        {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", tree.base + "/bin/tindle"});
    const std::string prompt = tree.base + "$ ";
    EXPECT_TRUE(
        s.expect(msg::on_terminal(msg::no_module(TINDLE_MODULE_INSTALLED, std::strerror(ENOENT)))));
    ASSERT_TRUE(s.expect(prompt));
    EXPECT_EQ(effective_uid(s.pid()), 0) << "the copy did not run setuid";
    ASSERT_TRUE(ptyt::run_line(s, "echo one", prompt));
    s.send("\x04");
    EXPECT_EQ(s.wait_exit(), 0);
    const std::string screen = s.screen();
    EXPECT_EQ(screen.find("planted code ran"), std::string::npos) << ptyt::visible(screen);
    EXPECT_EQ(count(screen, msg::kReadlinePrefix), 1u) << ptyt::visible(screen);
}

} // namespace
