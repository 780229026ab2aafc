// The history file: kept from one terminal session to the next, where it is, how much of it,
// its mode, what a file that cannot serve costs, sessions side by side, and scripts.
#include "history_helpers.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using namespace histt;

TEST(History, LinesOfOneSessionAreRecalledInTheNext)
{
    Home home;
    session({"HOME=" + home.dir}, {"echo one", "echo two"});
    EXPECT_EQ(read_file(home.file()), "echo one\necho two\n");
    EXPECT_EQ(recalled({"HOME=" + home.dir}, 1), "twoecho x");
    // The line typed there went into the file too: up arrows walk back through all three.
    EXPECT_EQ(recalled({"HOME=" + home.dir}, 3), "oneecho x");
    EXPECT_EQ(read_file(home.file()), "echo one\necho two\necho twoecho x\necho oneecho x\n");
}

TEST(History, TheDocumentOfALineStaysOutOfTheFile)
{
    Home home;
    {
        ptyt::Session s({"HOME=" + home.dir});
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        s.send("cat << EOF\r");
        ASSERT_TRUE(s.expect("\n> "));
        s.send("doc line\r");
        ASSERT_TRUE(s.expect("\n> "));
        s.send("EOF\r");
        ASSERT_TRUE(s.expect("\ndoc line\r\n"));
        ASSERT_TRUE(s.expect(prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_EQ(read_file(home.file()), "cat << EOF\n");
}

TEST(History, TheFileCanBeNamedElsewhereOrTurnedOff)
{
    Home home;
    const std::string other = home.dir + "/sub/hist";
    mkdir((home.dir + "/sub").c_str(), 0700);
    session({"HOME=" + home.dir, "TINDLE_HISTFILE=" + other}, {"echo elsewhere"});
    EXPECT_EQ(read_file(other), "echo elsewhere\n");
    EXPECT_FALSE(exists(home.file()));
    EXPECT_EQ(recalled({"HOME=" + home.dir, "TINDLE_HISTFILE=" + other}, 1), "elsewhereecho x");

    // Empty: no file at all, and nothing to recall in the next session.
    session({"HOME=" + home.dir, "TINDLE_HISTFILE="}, {"echo nowhere"});
    EXPECT_FALSE(exists(home.file()));
    EXPECT_EQ(recalled({"HOME=" + home.dir, "TINDLE_HISTFILE="}, 1), "x");
    EXPECT_EQ(read_file(other), "echo elsewhere\necho elsewhereecho x\n");
}

// /dev/null is the usual way to keep no history, named or behind the usual name's link: as the
// empty name, no file and nothing said, and the lines still recalled in the session.
TEST(History, AFileThatIsDevNullKeepsNoFileAndSaysNothing)
{
    const struct {
        std::string what;
        std::string named; // TINDLE_HISTFILE, under home ("/...": as it is); "" for none
        std::vector<std::pair<std::string, std::string>> links; // name under home -> text
    } rows[] = {
        {"named", "/dev/null", {}},
        {"the usual name a link to it", "", {{".tindle_history", "/dev/null"}}},
        {"through two links", "", {{".tindle_history", "next"}, {"next", "/dev/null"}}},
        {"a named link to it", "nulled", {{"nulled", "../../../../../../../../../dev/null"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        for (const auto &[name, text] : row.links)
            ASSERT_EQ(symlink(text.c_str(), (home.dir + "/" + name).c_str()), 0);
        std::vector<std::string> env = {"HOME=" + home.dir};
        if (!row.named.empty())
            env.push_back("TINDLE_HISTFILE=" +
                          (row.named[0] == '/' ? row.named : home.dir + "/" + row.named));
        const std::set<std::string> before = names_in(home.dir);
        {
            ptyt::Session s(env, home.dir);
            const std::string prompt = home.dir + "$ ";
            ASSERT_TRUE(s.expect(prompt));
            EXPECT_EQ(s.screen(), prompt);
            ASSERT_TRUE(run_line(s, "echo one", prompt));
            ASSERT_TRUE(run_line(s, "echo two", prompt));
            EXPECT_EQ(recall_in(s, prompt, 2), "oneecho x");
            s.send(kCtrlD);
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(count(s.screen(), "tindle:"), 0u) << ptyt::visible(s.screen());
        }
        EXPECT_EQ(names_in(home.dir), before);
        for (const auto &[name, text] : row.links)
            EXPECT_EQ(link_text(home.dir + "/" + name), text);
        EXPECT_TRUE(S_ISCHR(status_of("/dev/null").st_mode));
        EXPECT_EQ(read_file("/dev/null"), "");
    }
}

// A relative name is taken from where the shell started: a cd does not move the file.
TEST(History, ARelativeFileNameStaysWhereTheShellStarted)
{
    Home home;
    ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTFILE=rel.hist"});
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "cd " + home.dir, home.dir + "$ "));
    ASSERT_TRUE(run_line(s, "echo moved", home.dir + "$ "));
    EXPECT_EQ(read_file(s.dir() + "/rel.hist"), "cd " + home.dir + "\necho moved\n");
    EXPECT_FALSE(exists(home.dir + "/rel.hist"));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(History, TheSizeKeepsTheLastLinesInMemoryAndInTheFile)
{
    const std::string five = "echo l1\necho l2\necho l3\necho l4\necho l5\n";
    const struct {
        std::string size; // TINDLE_HISTSIZE; "unset" for none
        std::string file; // the file once the shell has started
        std::string last; // what five up arrows recall
    } rows[] = {
        {"unset", five, "l1echo x"},
        {"2", "echo l4\necho l5\n", "l4echo x"},
        {"5", five, "l1echo x"},
        {"0", "", "x"},
        {"99999999999999999999", five, "l1echo x"},
        // Not a plain number: the default.
        {"", five, "l1echo x"},
        {"-3", five, "l1echo x"},
        {"+2", five, "l1echo x"},
        {"2k", five, "l1echo x"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("TINDLE_HISTSIZE=" + row.size);
        Home home;
        write_file(home.file(), five);
        std::vector<std::string> env = {"HOME=" + home.dir};
        if (row.size != "unset")
            env.push_back("TINDLE_HISTSIZE=" + row.size);
        {
            ptyt::Session s(env);
            ASSERT_TRUE(s.expect(s.dir() + "$ "));
            EXPECT_EQ(read_file(home.file()), row.file);
            s.send(kCtrlD);
            EXPECT_EQ(s.wait_exit(), 0);
        }
        EXPECT_EQ(recalled(env, 5), row.last);
    }
}

// A thousand lines by default: the file is cut back to them when a shell starts.
TEST(History, ByDefaultTheLastThousandLinesAreKept)
{
    Home home;
    std::string lines;
    for (int i = 1; i <= 1005; i++)
        lines += "echo n" + std::to_string(i) + "\n";
    write_file(home.file(), lines);
    EXPECT_EQ(recalled({"HOME=" + home.dir}, 1000), "n6echo x");
    const std::string kept = read_file(home.file());
    EXPECT_EQ(kept.substr(0, 8), "echo n6\n");
    EXPECT_EQ(count(kept, "\n"), 1001u);
}

// Whatever the umask, also when the file is cut back (written anew and renamed).
TEST(History, TheFileIsForItsUserAlone)
{
    for (const std::string mask : {"0", "022", "0277"}) {
        SCOPED_TRACE("umask " + mask);
        Home home;
        const std::vector<std::string> argv = {"/bin/sh", "-c",
                                               "umask " + mask + "; exec \"$TINDLE\""};
        {
            ptyt::Session s({"HOME=" + home.dir}, "", argv);
            const std::string prompt = s.dir() + "$ ";
            ASSERT_TRUE(s.expect(prompt));
            ASSERT_TRUE(run_line(s, "echo one", prompt));
            ASSERT_TRUE(run_line(s, "echo two", prompt));
            EXPECT_EQ(mode_of(home.file()), 0600);
            s.send(kCtrlD);
            EXPECT_EQ(s.wait_exit(), 0);
        }
        ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTSIZE=1"}, "", argv);
        ASSERT_TRUE(s.expect(s.dir() + "$ "));
        EXPECT_EQ(read_file(home.file()), "echo two\n");
        EXPECT_EQ(mode_of(home.file()), 0600);
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// Without a home directory there is no file, and nothing to say about it.
TEST(History, NoHomeMeansNoFile)
{
    for (const std::string env : {"HOME=", "TINDLE_NOTHING="}) {
        SCOPED_TRACE(env);
        const std::vector<std::string> argv = {"/bin/sh", "-c", "unset HOME; exec \"$TINDLE\""};
        ptyt::Session s({env}, "", env == "HOME=" ? std::vector<std::string>{} : argv);
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        EXPECT_EQ(s.screen(), prompt);
        ASSERT_TRUE(run_line(s, "echo one", prompt));
        s.send(std::string(kUp) + "\r");
        EXPECT_TRUE(s.expect("\none\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_FALSE(exists(s.dir() + "/.tindle_history"));
        EXPECT_FALSE(exists("/.tindle_history"));
    }
}

TEST(History, AFileThatCannotServeCostsOneWarningAndTheSessionGoesOn)
{
    struct Row {
        std::string what;
        std::string name; // under the home directory
        int err;
    };
    std::vector<Row> rows = {
        {"a directory", "dir", EISDIR},
        {"below a plain file", "plain/hist", ENOTDIR},
        {"in a missing directory", "missing/hist", ENOENT},
        {"not a regular file", "fifo", EINVAL},
        {"a link to a FIFO", "to-fifo", EINVAL},
        {"a link to a device other than /dev/null", "to-zero", EINVAL},
    };
    // Root reads and writes whatever the mode says.
    if (geteuid() != 0)
        rows.push_back({"without permission", "locked", EACCES});
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        mkdir((home.dir + "/dir").c_str(), 0700);
        write_file(home.dir + "/plain", "");
        mkfifo((home.dir + "/fifo").c_str(), 0600);
        ASSERT_EQ(symlink("fifo", (home.dir + "/to-fifo").c_str()), 0);
        ASSERT_EQ(symlink("/dev/zero", (home.dir + "/to-zero").c_str()), 0);
        write_file(home.dir + "/locked", "echo secret\n");
        chmod((home.dir + "/locked").c_str(), 0);
        const std::string path = home.dir + "/" + row.name;
        ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTFILE=" + path});
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(msg::on_terminal(msg::history(path, std::strerror(row.err)))));
        ASSERT_TRUE(s.expect(prompt));
        ASSERT_TRUE(run_line(s, "echo one", prompt));
        ASSERT_TRUE(run_line(s, "echo two", prompt));
        recall_then_end(s, 2, "one", prompt);
        // Nothing was cut or renamed over what is there.
        EXPECT_TRUE(S_ISFIFO(status_of(home.dir + "/fifo").st_mode));
        EXPECT_EQ(link_text(home.dir + "/to-fifo"), "fifo");
        EXPECT_EQ(link_text(home.dir + "/to-zero"), "/dev/zero");
        EXPECT_TRUE(S_ISCHR(status_of("/dev/zero").st_mode));
        EXPECT_EQ(names_in(home.dir),
                  (std::set<std::string>{"dir", "plain", "fifo", "locked", "to-fifo", "to-zero"}));
    }
}

// The file taken away while the shell runs: one warning, and the lines stay in memory.
TEST(History, AFileLostInTheSessionCostsOneWarning)
{
    Home home;
    ptyt::Session s({"HOME=" + home.dir});
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "echo kept", prompt));
    unlink(home.file().c_str());
    mkdir(home.file().c_str(), 0700);
    s.send("echo lost\r");
    EXPECT_TRUE(s.expect(msg::kHistoryPrefix + " " + home.file() + ": "));
    EXPECT_TRUE(s.expect("\n" + prompt));
    ASSERT_TRUE(run_line(s, "echo after", prompt));
    recall_then_end(s, 3, "kept", prompt);
}

TEST(History, TwoSessionsAtOnceBothKeepTheirLines)
{
    Home home;
    ptyt::Session a({"HOME=" + home.dir});
    ptyt::Session b({"HOME=" + home.dir});
    const std::string pa = a.dir() + "$ ";
    const std::string pb = b.dir() + "$ ";
    ASSERT_TRUE(a.expect(pa));
    ASSERT_TRUE(b.expect(pb));
    ASSERT_TRUE(run_line(a, "echo a1", pa));
    ASSERT_TRUE(run_line(b, "echo b1", pb));
    ASSERT_TRUE(run_line(a, "echo a2", pa));
    ASSERT_TRUE(run_line(b, "echo b2", pb));
    a.send(kCtrlD);
    EXPECT_EQ(a.wait_exit(), 0);
    b.send(kCtrlD);
    EXPECT_EQ(b.wait_exit(), 0);
    EXPECT_EQ(read_file(home.file()), "echo a1\necho b1\necho a2\necho b2\n");
}

// Shells started together all find the file, whichever of them makes it.
TEST(History, ShellsStartedTogetherAllKeepTheFile)
{
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        Home home;
        std::vector<std::unique_ptr<ptyt::Session>> shells;
        for (int i = 0; i < 6; i++)
            shells.push_back(
                std::make_unique<ptyt::Session>(std::vector<std::string>{"HOME=" + home.dir}));
        std::string lines;
        for (std::size_t i = 0; i < shells.size(); i++) {
            ptyt::Session &s = *shells[i];
            const std::string prompt = s.dir() + "$ ";
            ASSERT_TRUE(s.expect(prompt));
            ASSERT_TRUE(run_line(s, "echo " + std::to_string(i), prompt));
            lines += "echo " + std::to_string(i) + "\n";
            EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
        }
        EXPECT_EQ(read_file(home.file()), lines);
    }
}

// A script on standard input: the file is neither made, read, nor written. A FIFO in its
// place would hold a shell that opened it.
TEST(History, AScriptNeverTouchesTheFile)
{
    const struct {
        std::string what;
        bool fifo;
    } rows[] = {{"no file", false}, {"a FIFO in its place", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        if (row.fifo)
            mkfifo(home.file().c_str(), 0600);
        ptyt::Session s({"HOME=" + home.dir}, "",
                        {"/bin/sh", "-c", "printf 'echo hi\\necho $?\\n' | \"$TINDLE\""});
        EXPECT_TRUE(s.expect("hi\r\n0\r\n"));
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(s.screen(), "hi\r\n0\r\n");
        struct stat st;
        if (row.fifo)
            EXPECT_TRUE(lstat(home.file().c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        else
            EXPECT_FALSE(exists(home.file()));
    }
}

// As for a user with no home, such as nobody's /nonexistent: no file, and nothing said.
TEST(History, AHomeThatDoesNotExistMeansNoFileAndNothingSaid)
{
    Home scratch;
    write_file(scratch.dir + "/plain", "");
    std::vector<std::string> homes = {scratch.dir + "/missing", scratch.dir + "/missing/deeper",
                                      scratch.dir + "/plain"};
    if (!exists("/nonexistent"))
        homes.push_back("/nonexistent");
    for (const auto &home : homes) {
        SCOPED_TRACE("HOME=" + home);
        ptyt::Session s({"HOME=" + home});
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        EXPECT_EQ(s.screen(), prompt);
        ASSERT_TRUE(run_line(s, "echo one", prompt));
        EXPECT_EQ(recall_in(s, prompt, 1), "oneecho x");
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(count(s.screen(), "tindle:"), 0u) << ptyt::visible(s.screen());
        EXPECT_EQ(names_in(scratch.dir), std::set<std::string>{"plain"});
        EXPECT_FALSE(exists("/nonexistent"));
    }
}

// A line is what lies between line ends, less a carriage return before its end; a blank one
// is none. A last line without its end still ends before the next line goes in.
TEST(History, TheFileIsReadAsLines)
{
    const struct {
        std::string what;
        std::string file;
        int ups;
        std::string recalled;
        std::string after; // the file once the recalled line went in
    } rows[] = {
        {"no line end at the end", "echo a\necho b", 1, "becho x",
         "echo a\necho b\necho becho x\n"},
        {"blank lines", "echo a\n\n\necho b\n\n", 2, "aecho x",
         "echo a\n\n\necho b\n\necho aecho x\n"},
        {"carriage returns", "echo a\r\necho b\r\n", 2, "aecho x",
         "echo a\r\necho b\r\necho aecho x\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Home home;
        write_file(home.file(), row.file);
        EXPECT_EQ(recalled({"HOME=" + home.dir}, row.ups), row.recalled);
        EXPECT_EQ(read_file(home.file()), row.after);
    }
}

// The lines kept are read from the end of the file, however long it is.
TEST(History, ALongFileIsCutToItsLastLines)
{
    Home home;
    write_file(home.file(), echo_lines("n", 1, 50000));
    const std::vector<std::string> env = {"HOME=" + home.dir, "TINDLE_HISTSIZE=20000"};
    {
        ptyt::Session s(env);
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        EXPECT_EQ(read_file(home.file()), echo_lines("n", 30001, 50000));
        EXPECT_EQ(recall_in(s, prompt, 1), "n50000echo x");
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_EQ(read_file(home.file()), echo_lines("n", 30001, 50000) + "echo n50000echo x\n");
}

// What the descriptors of process pid lead to: a file removed or replaced since it was opened
// reads "PATH (deleted)".
std::set<std::string> open_files(pid_t pid)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::set<std::string> files;
    for (const auto &fd : names_in(fds))
        files.insert(link_text(fds + "/" + fd));
    return files;
}

// The cut renames a new file over the old one, which the kernel frees when the shell lets it
// go: once the first prompt shows, before a key is read. The lines kept and typed are those of
// any cut, also for a session that ends at its first prompt; the old file's lock goes with the
// cut, and the old file is gone by the time a line has run.
TEST(History, TheFileACutReplacedIsLetGoOnceThePromptShows)
{
    const struct {
        std::string name;
        std::vector<std::string> lines; // run at the first prompt
        std::string end;                // what ends the session
        std::string added;              // what the file holds after the lines kept
        int ups;                        // up arrows in the next session to "echo n3000"
    } rows[] = {
        {"Ctrl-D at the first prompt", {}, kCtrlD, "", 1},
        {"exit at the first prompt", {}, "exit\r", "exit\n", 2},
        {"two lines, then Ctrl-D", {"echo one", "echo two"}, kCtrlD, "echo one\necho two\n", 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Home home;
        write_file(home.file(), echo_lines("n", 1, 3000));
        const int old = open(home.file().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(old, 0);
        {
            ptyt::Session s({"HOME=" + home.dir});
            const std::string prompt = s.dir() + "$ ";
            ASSERT_TRUE(s.expect(prompt));
            EXPECT_EQ(read_file(home.file()), echo_lines("n", 2001, 3000));
            EXPECT_EQ(flock(old, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
            for (const auto &line : row.lines)
                ASSERT_TRUE(run_line(s, line, prompt));
            if (!row.lines.empty()) {
                EXPECT_EQ(open_files(s.pid()).count(home.file() + " (deleted)"), 0u);
            }
            s.send(row.end);
            EXPECT_EQ(s.wait_exit(), 0);
            EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
        }
        close(old);
        EXPECT_EQ(read_file(home.file()), echo_lines("n", 2001, 3000) + row.added);
        EXPECT_EQ(recalled({"HOME=" + home.dir}, row.ups), "n3000echo x");
    }
}

// A shell that starts cuts the file while another appends to it: each waits for the other, so
// that no line goes into a file that is about to be replaced.
TEST(History, ShellsStartingInALoopLoseNoLineThatAnotherTypes)
{
    Home home;
    // Each start cuts the fillers back by the lines typed since the last; the typed lines all
    // stay among the last kept.
    const int kept = 2000;
    const int typed = 400;
    write_file(home.file(), echo_lines("filler", 1, kept));
    const std::vector<std::string> env = {"HOME=" + home.dir,
                                          "TINDLE_HISTSIZE=" + std::to_string(kept)};
    ptyt::Session typist(env);
    const std::string prompt = typist.dir() + "$ ";
    ASSERT_TRUE(typist.expect(prompt));

    std::atomic<bool> done{false};
    int starts = 0;
    std::thread starter([&] {
        while (!done) {
            std::vector<std::unique_ptr<ptyt::Session>> shells;
            for (int i = 0; i < 3; i++)
                shells.push_back(std::make_unique<ptyt::Session>(env));
            for (auto &s : shells) {
                if (!s->expect(s->dir() + "$ "))
                    return;
                s->send(kCtrlD);
                EXPECT_EQ(s->wait_exit(), 0);
                EXPECT_EQ(count(s->screen(), msg::kHistoryPrefix), 0u)
                    << ptyt::visible(s->screen());
                starts++;
            }
        }
    });
    for (int i = 0; i < typed; i++)
        if (!run_line(typist, "echo t" + std::to_string(i), prompt))
            break;
    done = true;
    starter.join();
    typist.send(kCtrlD);
    EXPECT_EQ(typist.wait_exit(), 0);
    EXPECT_EQ(count(typist.screen(), msg::kHistoryPrefix), 0u);

    std::string mine;
    std::istringstream file(read_file(home.file()));
    for (std::string line; std::getline(file, line);)
        if (line.rfind("echo t", 0) == 0)
            mine += line + "\n";
    EXPECT_EQ(mine, echo_lines("t", 0, typed - 1)) << starts << " shells started meanwhile";
}

// Another process holds the file's lock: the shell cuts the file, and adds a line to it, only
// once it has the lock.
TEST(History, TheFileIsCutAndWrittenOnlyUnderItsLock)
{
    Home home;
    const std::string five = echo_lines("l", 1, 5);
    write_file(home.file(), five);
    int held = open(home.file().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTSIZE=2"});
    const std::string prompt = s.dir() + "$ ";
    s.pump(300);
    EXPECT_EQ(s.screen(), "");
    EXPECT_EQ(read_file(home.file()), five);
    close(held);
    ASSERT_TRUE(s.expect(prompt));
    EXPECT_EQ(read_file(home.file()), "echo l4\necho l5\n");

    // The cut made a new file: its lock is another.
    held = open(home.file().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    s.send("echo six\r");
    s.pump(300);
    EXPECT_EQ(count(s.since_mark(), "\r\nsix\r\n"), 0u) << ptyt::visible(s.since_mark());
    EXPECT_EQ(read_file(home.file()), "echo l4\necho l5\n");
    close(held);
    EXPECT_TRUE(s.expect("\r\nsix\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    EXPECT_EQ(read_file(home.file()), "echo l4\necho l5\necho six\n");
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 0u) << ptyt::visible(s.screen());
}

// A lock that stays taken (a process stopped while it held it, or another user's that can read
// the file) holds the shell for two seconds, then costs one warning: the lines are loaded, the
// file is not cut, and the lines typed wait in memory until the lock is free.
TEST(History, ALockHeldTooLongAtTheStartCostsOneWarningAndTheLinesWait)
{
    Home home;
    const std::string five = echo_lines("l", 1, 5);
    write_file(home.file(), five);
    const int held = open(home.file().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ptyt::Session s({"HOME=" + home.dir, "TINDLE_HISTSIZE=2"});
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(msg::on_terminal(msg::history(home.file(), std::strerror(EWOULDBLOCK)))));
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "echo one", prompt));
    // The two lines kept were loaded.
    EXPECT_EQ(recall_in(s, prompt, 2), "l5echo x");
    EXPECT_EQ(read_file(home.file()), five);
    close(held);
    ASSERT_TRUE(run_line(s, "echo two", prompt));
    EXPECT_EQ(read_file(home.file()), five + "echo one\necho l5echo x\necho two\n");
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 1u) << ptyt::visible(s.screen());
}

// The lock taken in the middle of a session: the line waits, with one warning, and so do the
// lines after it, each of which only tries the lock; once it is free, the next line writes
// them all, in their order. A lock taken again later holds lines back without a word, and the
// end writes them once it is free.
TEST(History, LinesThatWaitForTheLockAreWrittenInOrderOnceItIsFree)
{
    Home home;
    ptyt::Session s({"HOME=" + home.dir});
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "echo one", prompt));
    int held = open(home.file().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    s.send("echo two\r");
    ASSERT_TRUE(s.expect(msg::on_terminal(msg::history(home.file(), std::strerror(EWOULDBLOCK)))));
    ASSERT_TRUE(s.expect("two\r\n"));
    ASSERT_TRUE(s.expect(prompt));
    ASSERT_TRUE(run_line(s, "echo three", prompt));
    EXPECT_EQ(read_file(home.file()), "echo one\n");
    close(held);
    ASSERT_TRUE(run_line(s, "echo four", prompt));
    EXPECT_EQ(read_file(home.file()), "echo one\necho two\necho three\necho four\n");

    held = open(home.file().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(run_line(s, "echo five", prompt));
    EXPECT_EQ(read_file(home.file()), "echo one\necho two\necho three\necho four\n");
    close(held);
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 1u) << ptyt::visible(s.screen());
    EXPECT_EQ(read_file(home.file()), "echo one\necho two\necho three\necho four\necho five\n");
}

// Only the end waits for the lock again, as long as at the start: the lines that still wait
// then are lost, and a warning says how many.
TEST(History, LinesStillWaitingWhenTheShellEndsAreCounted)
{
    const struct {
        std::vector<std::string> lines; // typed while the lock is held
        std::string end;                // what ends the session
        std::string lost;               // the warning's count
    } rows[] = {
        {{"echo two", "echo three"}, kCtrlD, "2 lines"},
        {{}, "exit\r", "1 line"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lost);
        Home home;
        write_file(home.file(), "echo one\n");
        const int held = open(home.file().c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        ptyt::Session s({"HOME=" + home.dir});
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(
            s.expect(msg::on_terminal(msg::history(home.file(), std::strerror(EWOULDBLOCK)))));
        ASSERT_TRUE(s.expect(prompt));
        for (const auto &line : row.lines)
            ASSERT_TRUE(run_line(s, line, prompt));
        s.send(row.end);
        EXPECT_TRUE(s.expect(msg::on_terminal(
            msg::history_unwritten(home.file(), row.lost, std::strerror(EWOULDBLOCK)))));
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(count(s.screen(), msg::kHistoryPrefix), 2u) << ptyt::visible(s.screen());
        EXPECT_EQ(read_file(home.file()), "echo one\n");
        close(held);
    }
}

} // namespace
