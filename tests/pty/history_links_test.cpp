// The history file behind links and in directories the user does not own alone: where it is
// cut, what a link or a file that someone else planted gets, and what the cut keeps of the file.
#include "history_helpers.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace histt;

// A directory that every user may write, as /tmp is, under a home that others may enter.
std::string shared_dir(const Home &home)
{
    chmod(home.dir.c_str(), 0755);
    const std::string dir = home.dir + "/shared";
    mkdir(dir.c_str(), 0700);
    chmod(dir.c_str(), 01777);
    return dir;
}

// Readline cut a file by writing FILE-PID.tmp (the last five digits of the process id), following a
// link there, and renaming it over the file: whoever could write the directory chose what the shell
// overwrote, and what the history file became.
TEST(HistoryLinks, TemporaryNamesPlantedBesideTheFileAreLeftAlone)
{
    struct Row {
        std::string who;
        bool other_user;
    };
    std::vector<Row> rows = {{"planted by the same user", false}};
    if (geteuid() == 0)
        rows.push_back({"planted by another user", true});
    for (const auto &row : rows) {
        SCOPED_TRACE(row.who);
        Home home;
        const std::string shared = shared_dir(home);
        const std::string hist = shared + "/hist";
        write_file(hist, echo_lines("l", 1, 5));
        chmod(hist.c_str(), 0600);
        const std::string victim = home.dir + "/victim";
        write_file(victim, "precious\n");
        const std::string go = home.dir + "/go";
        ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
        // The shell starts once the links for its process id are there.
        ptyt::Session s(
            {"HOME=" + home.dir, "TINDLE_HISTFILE=" + hist, "TINDLE_HISTSIZE=2", "GO=" + go},
            home.dir, {"/bin/sh", "-c", "read go < \"$GO\"; exec \"$TINDLE\""});
        // Readline's name: the process id in five digits.
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05d", static_cast<int>(s.pid() % 100000));
        const std::string planted_name = std::string("hist-") + digits + ".tmp";
        const std::string planted = shared + "/" + planted_name;
        const auto plant = [&] { return symlink(victim.c_str(), planted.c_str()) == 0; };
        ASSERT_TRUE(row.other_user ? as_nobody(plant) : plant());
        const int fd = open(go.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "\n", 1), 1);
        close(fd);

        const std::string prompt = home.dir + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        EXPECT_EQ(read_file(victim), "precious\n");
        EXPECT_TRUE(is_regular(hist));
        EXPECT_EQ(read_file(hist), "echo l4\necho l5\n");
        EXPECT_EQ(mode_of(hist), 0600);
        EXPECT_EQ(link_text(planted), victim);
        EXPECT_EQ(names_in(shared), (std::set<std::string>{"hist", planted_name}));
        ASSERT_TRUE(run_line(s, "echo after", prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
        EXPECT_EQ(read_file(hist), "echo l4\necho l5\necho after\n");
        EXPECT_EQ(read_file(victim), "precious\n");
    }
}

// ~/.tindle_history -> dotfiles/hist, as dotfile managers make them: the link's text is taken
// from the link's directory, wherever the shell starts.
TEST(HistoryLinks, ARelativeLinkLeadsToTheSameFileFromEveryStartingDirectory)
{
    const struct {
        std::string what;
        std::string start; // under the home directory; "" for the home directory itself
    } rows[] = {
        {"started in the home directory", ""},
        {"started where the link's text names another file", "/elsewhere"},
        {"started where the link's text names nothing", "/bare"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        mkdir((home.dir + "/dotfiles").c_str(), 0700);
        const std::string hist = home.dir + "/dotfiles/hist";
        write_file(hist, echo_lines("l", 1, 5));
        ASSERT_EQ(symlink("dotfiles/hist", home.file().c_str()), 0);
        const std::string other = home.dir + "/elsewhere/dotfiles/hist";
        mkdir((home.dir + "/elsewhere").c_str(), 0700);
        mkdir((home.dir + "/elsewhere/dotfiles").c_str(), 0700);
        write_file(other, "unrelated\n");
        mkdir((home.dir + "/bare").c_str(), 0700);

        const std::string start = home.dir + row.start;
        ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTSIZE=2"}, start);
        const std::string prompt = start + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        EXPECT_EQ(read_file(hist), "echo l4\necho l5\n");
        EXPECT_EQ(link_text(home.file()), "dotfiles/hist");
        EXPECT_EQ(names_in(home.dir + "/dotfiles"), std::set<std::string>{"hist"});
        EXPECT_EQ(read_file(other), "unrelated\n");
        EXPECT_EQ(names_in(home.dir + "/elsewhere/dotfiles"), std::set<std::string>{"hist"});
        EXPECT_EQ(names_in(home.dir + "/bare"), std::set<std::string>{});
        EXPECT_EQ(recall_in(s, prompt, 1), "l5echo x");
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
        EXPECT_EQ(read_file(hist), "echo l4\necho l5\necho l5echo x\n");
        EXPECT_EQ(read_file(other), "unrelated\n");
    }
}

// As in bash, a link to a file not made yet makes it there: a dotfile manager may link the
// history before there is one.
TEST(HistoryLinks, ALinkToAFileNotYetMadeMakesIt)
{
    const struct {
        std::string what;
        std::vector<std::pair<std::string, std::string>> links; // name -> text, under home
    } rows[] = {
        {"relative", {{".tindle_history", "dotfiles/hist"}}},
        {"absolute", {{".tindle_history", "HOME/dotfiles/hist"}}},
        {"through a second link, taken from its own directory",
         {{".tindle_history", "dotfiles/next"}, {"dotfiles/next", "hist"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        mkdir((home.dir + "/dotfiles").c_str(), 0700);
        for (const auto &[name, text] : row.links) {
            std::string target = text;
            if (target.rfind("HOME", 0) == 0)
                target = home.dir + target.substr(4);
            ASSERT_EQ(symlink(target.c_str(), (home.dir + "/" + name).c_str()), 0);
        }
        const std::string hist = home.dir + "/dotfiles/hist";
        {
            ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTSIZE=2"});
            const std::string prompt = s.dir() + "$ ";
            ASSERT_TRUE(s.expect(prompt));
            ASSERT_TRUE(run_line(s, "echo one", prompt));
            s.send(kCtrlD);
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
            EXPECT_EQ(names_in(s.dir()), std::set<std::string>{});
        }
        EXPECT_TRUE(is_regular(hist));
        EXPECT_EQ(read_file(hist), "echo one\n");
        EXPECT_EQ(mode_of(hist), 0600);
        for (const auto &link : row.links)
            EXPECT_FALSE(link_text(home.dir + "/" + link.first).empty()) << link.first;
        EXPECT_EQ(recalled({"HOME=" + home.dir}, 1), "oneecho x");
    }
}

// A link that leads nowhere the file can be: one warning, and the history in memory.
TEST(HistoryLinks, ALinkThatLeadsNowhereCostsOneWarning)
{
    const struct {
        std::string what;
        std::vector<std::pair<std::string, std::string>> links;
        int err;
    } rows[] = {
        {"into a missing directory", {{".tindle_history", "missing/hist"}}, ENOENT},
        {"a loop", {{".tindle_history", "loop"}, {"loop", ".tindle_history"}}, ELOOP},
        {"to a directory", {{".tindle_history", "."}}, EISDIR},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        for (const auto &[name, text] : row.links)
            ASSERT_EQ(symlink(text.c_str(), (home.dir + "/" + name).c_str()), 0);
        ptyt::Session s({"HOME=" + home.dir});
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(msg::on_terminal(msg::history(home.file(), std::strerror(row.err)))));
        ASSERT_TRUE(s.expect(prompt));
        ASSERT_TRUE(run_line(s, "echo one", prompt));
        ASSERT_TRUE(run_line(s, "echo two", prompt));
        recall_then_end(s, 2, "one", prompt);
        EXPECT_FALSE(exists(home.dir + "/missing"));
    }
}

// In a directory that every user may write, a link or a file that another user put where the
// history file is named is not the user's history: following the link would let that user
// choose what the shell writes, and reading the file what it recalls. The kernel refuses such
// links and files when fs.protected_symlinks and fs.protected_regular are set; the shell does
// so whatever they are. The user's own link there is followed.
TEST(HistoryLinks, WhatAnotherUserPlantedInASharedDirectoryIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a second user: run as root";
    const struct {
        std::string what;
        std::string kind; // "link", "dangling" or "file"
        bool by_other;
    } rows[] = {
        {"another user's link to the user's file", "link", true},
        {"another user's link to nowhere", "dangling", true},
        {"another user's file", "file", true},
        {"the user's own link", "link", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        const std::string shared = shared_dir(home);
        const std::string hist = shared + "/hist";
        const std::string victim = home.dir + "/victim";
        write_file(victim, "echo precious\n");
        const std::string nowhere = home.dir + "/nowhere";
        const auto plant = [&] {
            if (row.kind == "file") {
                write_file(hist, "echo planted\n");
                return chmod(hist.c_str(), 0666) == 0;
            }
            return symlink((row.kind == "link" ? victim : nowhere).c_str(), hist.c_str()) == 0;
        };
        ASSERT_TRUE(row.by_other ? as_nobody(plant) : plant());
        const std::string planted = read_file(hist);

        ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTFILE=" + hist});
        const std::string prompt = s.dir() + "$ ";
        if (row.by_other) {
            ASSERT_TRUE(s.expect(msg::on_terminal(msg::history(hist, std::strerror(EACCES)))));
        }
        ASSERT_TRUE(s.expect(prompt));
        ASSERT_TRUE(run_line(s, "echo one", prompt));
        if (row.by_other) {
            // Nothing of the planted file was recalled.
            recall_then_end(s, 2, "one", prompt);
            EXPECT_EQ(read_file(victim), "echo precious\n");
            EXPECT_FALSE(exists(nowhere));
            EXPECT_EQ(read_file(hist), planted);
        } else {
            EXPECT_EQ(recall_in(s, prompt, 2), "preciousecho x");
            s.send(kCtrlD);
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
            EXPECT_EQ(read_file(victim), "echo precious\necho one\necho preciousecho x\n");
        }
    }
}

// The same holds for every link met on the way, in the directory part too: another user's
// link in the shared directory to a directory of the user's would send the user's lines into
// a file there, and cut it. The kernel's rule for such links: followed only when the follower
// or the directory's owner made them.
TEST(HistoryLinks, ADirectoryLinkAnotherUserPlantedInASharedDirectoryIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a second user: run as root";
    const struct {
        std::string what;
        std::string named;  // TINDLE_HISTFILE, under home ("shared/..." in the shared directory)
        bool by_other;      // the link shared/roots is nobody's, else the user's
        bool shared_others; // the shared directory itself is nobody's
        bool refused;
    } rows[] = {
        {"another user's link, the file's directory", "shared/roots/history", true, false, true},
        {"another user's link further up", "shared/roots/mine/history", true, false, true},
        {"another user's link reached through the user's own", "own/history", true, false, true},
        {"the user's own link", "shared/roots/history", false, false, false},
        {"a link of the shared directory's owner", "shared/roots/history", true, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        const std::string shared = shared_dir(home);
        if (row.shared_others) {
            ASSERT_EQ(chown(shared.c_str(), kNobody, kNogroup), 0);
        }
        // A directory of the user's with a history of five lines.
        const std::string target = home.dir + "/mine";
        mkdir(target.c_str(), 0700);
        const std::string five = echo_lines("l", 1, 5);
        const std::string file = target + "/history";
        write_file(file, five);
        chmod(file.c_str(), 0600);
        const std::string roots = shared + "/roots";
        const std::string link_to = row.named == "shared/roots/mine/history" ? home.dir : target;
        const auto plant = [&] { return symlink(link_to.c_str(), roots.c_str()) == 0; };
        ASSERT_TRUE(row.by_other ? as_nobody(plant) : plant());
        ASSERT_EQ(symlink(roots.c_str(), (home.dir + "/own").c_str()), 0);
        const std::string named = home.dir + "/" + row.named;

        ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTFILE=" + named, "TINDLE_HISTSIZE=2"},
                        home.dir);
        const std::string prompt = home.dir + "$ ";
        if (row.refused) {
            ASSERT_TRUE(s.expect(msg::on_terminal(msg::history(named, std::strerror(EACCES)))));
        }
        ASSERT_TRUE(s.expect(prompt));
        ASSERT_TRUE(run_line(s, "echo one", prompt));
        if (row.refused) {
            // Nothing of the file behind the link was recalled, nor written.
            recall_then_end(s, 2, "one", prompt);
            EXPECT_EQ(read_file(file), five);
        } else {
            EXPECT_EQ(recall_in(s, prompt, 2), "l5echo x");
            s.send(kCtrlD);
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
            EXPECT_EQ(read_file(file), "echo l4\necho l5\necho one\necho l5echo x\n");
        }
        EXPECT_EQ(names_in(target), std::set<std::string>{"history"});
        EXPECT_EQ(link_text(roots), link_to);
    }
}

// The cut file is the same file to its user: its owner, its mode, and every name it has.
TEST(HistoryLinks, TheCutKeepsTheFilesOwnerModeAndNames)
{
    struct Row {
        std::string what;
        int mode;
        bool other_owner; // the file belongs to nobody (the tests run as root)
        bool second_name; // a hard link elsewhere
    };
    std::vector<Row> rows = {
        {"a mode of the user's choice", 0640, false, false},
        {"a second name", 0600, false, true},
    };
    if (geteuid() == 0)
        rows.push_back({"another user's file", 0604, true, false});
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        write_file(home.file(), echo_lines("l", 1, 5));
        chmod(home.file().c_str(), static_cast<mode_t>(row.mode));
        if (row.other_owner) {
            ASSERT_EQ(chown(home.file().c_str(), kNobody, kNogroup), 0);
        }
        const std::string second = home.dir + "/second";
        if (row.second_name) {
            ASSERT_EQ(link(home.file().c_str(), second.c_str()), 0);
        }
        const struct stat before = status_of(home.file());

        session({"HOME=" + home.dir, "TINDLE_HISTSIZE=2"}, {"echo six"});
        const struct stat after = status_of(home.file());
        EXPECT_EQ(read_file(home.file()), "echo l4\necho l5\necho six\n");
        EXPECT_EQ(after.st_mode & 07777, static_cast<mode_t>(row.mode));
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (row.second_name) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(read_file(second), "echo l4\necho l5\necho six\n");
        }
        EXPECT_EQ(names_in(home.dir), row.second_name
                                          ? (std::set<std::string>{".tindle_history", "second"})
                                          : (std::set<std::string>{".tindle_history"}));
    }
}

// The shell and its line-editing module, copied where another user can reach them: the
// build tree may sit in a directory only its owner enters (as `mktemp -d` makes them), and
// nobody's shell would then run without line editing.
struct SharedShell {
    std::string dir = scratch::make("tindle-shared");
    std::string bin = dir + "/tindle";
    bool ok = place(TINDLE_BIN, bin) &&
              place((std::filesystem::path(TINDLE_BIN).parent_path() / "readline.so").string(),
                    dir + "/readline.so") &&
              chmod(dir.c_str(), 0755) == 0;
    ~SharedShell()
    {
        scratch::remove_tree(dir);
    }
    static bool place(const std::string &from, const std::string &to)
    {
        std::error_code ec;
        return std::filesystem::copy_file(from, to, ec) && chmod(to.c_str(), 0755) == 0;
    }
};

// Where no new file can be made beside the history file, the file is cut where it is, under
// the lock: the history is neither lost nor left to grow.
TEST(HistoryLinks, InADirectoryThatTakesNoNewFileTheFileIsCutInPlace)
{
    const char *setpriv = setpriv_program();
    if (geteuid() == 0 && setpriv == nullptr)
        GTEST_SKIP() << "as root, needs setpriv to start the shell as another user";
    Home home;
    const std::string dir = home.dir + "/fixed";
    const std::string hist = dir + "/hist";
    mkdir(dir.c_str(), 0700);
    write_file(hist, echo_lines("l", 1, 5));
    chmod(hist.c_str(), 0600);
    std::vector<std::string> argv;
    SharedShell shared;
    if (setpriv != nullptr) {
        // The directory is root's and the file nobody's, who starts the shell.
        ASSERT_TRUE(shared.ok) << "a copy of the shell in " << shared.dir;
        chmod(home.dir.c_str(), 0755);
        chmod(dir.c_str(), 0755);
        ASSERT_EQ(chown(hist.c_str(), kNobody, kNogroup), 0);
        argv = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", shared.bin};
    } else {
        chmod(dir.c_str(), 0500);
    }
    const ino_t inode = status_of(hist).st_ino;
    {
        ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTFILE=" + hist, "TINDLE_HISTSIZE=2",
                         "INPUTRC=/dev/null"},
                        home.dir, argv);
        const std::string prompt = home.dir + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        EXPECT_EQ(read_file(hist), "echo l4\necho l5\n");
        ASSERT_TRUE(run_line(s, "echo six", prompt));
        EXPECT_EQ(recall_in(s, prompt, 2), "l5echo x");
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
    }
    EXPECT_EQ(read_file(hist), "echo l4\necho l5\necho six\necho l5echo x\n");
    EXPECT_EQ(status_of(hist).st_ino, inode);
    EXPECT_EQ(mode_of(hist), 0600);
    EXPECT_EQ(names_in(dir), std::set<std::string>{"hist"});
}

} // namespace
