// Tab completion at a terminal: names inserted in a form the shell reads back as the same
// word, commands in command position, files elsewhere, never a ~ form or a backslash. The
// line as the shell got it is read back from the history file.
#include "messages.h"
#include "terminal.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const char *const kCtrlD = "\x04";
const char *const kCtrlU = "\x15";

void make_file(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

// Makes each of names under dir: "name/" a directory, else a file holding its own name.
void make_names(const std::string &dir, const std::vector<std::string> &names)
{
    for (const auto &n : names) {
        if (n.back() == '/')
            fs::create_directories(dir + "/" + n);
        else
            make_file(dir + "/" + n, n + "\n");
    }
}

// The last line of the history file in home: the line as the shell read it.
std::string last_line(const std::string &home)
{
    std::ifstream f(home + "/.tindle_history");
    std::string line;
    std::string last = "(no line)";
    while (std::getline(f, line))
        last = line;
    return last;
}

// True when a line of the screen is the names, in this order, with blanks between them.
bool listed(const std::string &screen, const std::vector<std::string> &names)
{
    std::size_t at = 0;
    while (at < screen.size()) {
        std::size_t end = screen.find("\r\n", at);
        if (end == std::string::npos)
            end = screen.size();
        std::istringstream words(screen.substr(at, end - at));
        std::vector<std::string> got;
        for (std::string w; words >> w;)
            got.push_back(w);
        if (got == names)
            return true;
        at = end + 2;
    }
    return false;
}

// A session in a directory holding `names` (as make_names makes them): `keys` are typed with
// Enter, and the line the shell got and the line of output after it are checked. "{dir}"
// in the output stands for the session's directory.
struct Row {
    std::vector<std::string> names;
    std::string keys;
    std::string line;   // as read back from the history
    std::string output; // the line written after it
    // Symbolic links made beside the names: (name, what it points to).
    std::vector<std::pair<std::string, std::string>> links = {};
};

// The screen of the session. `home`: where the history file is, when not the session's
// directory.
std::string check_row(const Row &row, const std::vector<std::string> &env = {},
                      const std::string &home = "")
{
    SCOPED_TRACE("typed \"" + ptyt::visible(row.keys) + "\"");
    ptyt::Session s(env);
    make_names(s.dir(), row.names);
    for (const auto &[link, to] : row.links)
        fs::create_symlink(to, s.dir() + "/" + link);
    std::string output = row.output;
    if (output.find("{dir}") != std::string::npos)
        output.replace(output.find("{dir}"), 5, s.dir());
    const std::string prompt = s.dir() + "$ ";
    EXPECT_TRUE(s.expect(prompt));
    s.send(row.keys + "\r");
    EXPECT_TRUE(s.expect("\r\n" + output + "\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    EXPECT_EQ(last_line(home.empty() ? s.dir() : home), row.line);
    s.send(kCtrlD);
    s.wait_exit();
    // Neither inserted nor shown in a list.
    EXPECT_EQ(s.screen().find('\\'), std::string::npos) << ptyt::visible(s.screen());
    return s.screen();
}

TEST(Complete, AFileNameIsQuotedSoThatItReadsBackAsTheSameWord)
{
    const Row rows[] = {
        {{"my file.txt"}, "cat my\t", "cat 'my file.txt' ", "my file.txt"},
        {{"it's"}, "cat it\t", "cat \"it's\" ", "it's"},
        {{"a$USER"}, "cat a\t", "cat 'a$USER' ", "a$USER"},
        {{"a|b"}, "cat a\t", "cat 'a|b' ", "a|b"},
        {{"x<y>z"}, "cat x\t", "cat 'x<y>z' ", "x<y>z"},
        {{"say \"hi\""}, "cat sa\t", "cat 'say \"hi\"' ", "say \"hi\""},
        {{"it's \"q\""}, "cat it\t", "cat 'it'\"'\"'s \"q\"' ", "it's \"q\""},
        {{"it's $HOME"}, "cat it\t", "cat 'it'\"'\"'s $HOME' ", "it's $HOME"},
        // A plain name stays plain, and only the word is replaced.
        {{"plain.txt"}, "cat  pl\t", "cat  plain.txt ", "plain.txt"},
        // After a redirection operator, with or without blanks.
        {{"my file.txt"}, "cat <my\t", "cat <'my file.txt' ", "my file.txt"},
        {{"my file.txt"}, "cat < my\t", "cat < 'my file.txt' ", "my file.txt"},
        // Inside a directory, the directory's part quoted too.
        {{"sub dir/in it"}, "cat sub\t\t", "cat 'sub dir/in it' ", "sub dir/in it"},
        {{"sub/it's"}, "cat sub/\t", "cat \"sub/it's\" ", "sub/it's"},
        {{"docs/inner"}, "cat d\tin\t", "cat docs/inner ", "docs/inner"},
    };
    for (const auto &row : rows)
        check_row(row);
}

TEST(Complete, AWordBegunWithAQuoteCompletes)
{
    const Row rows[] = {
        {{"my file.txt"}, "cat 'my f\t", "cat 'my file.txt' ", "my file.txt"},
        {{"my file.txt"}, "cat \"my f\t", "cat 'my file.txt' ", "my file.txt"},
        {{"my file.txt"}, "cat 'my'\" f\t", "cat 'my file.txt' ", "my file.txt"},
        {{"my file.txt"}, "cat m'y f'\t", "cat 'my file.txt' ", "my file.txt"},
        {{"it's"}, "cat \"it'\t", "cat \"it's\" ", "it's"},
        {{"sub dir/in it"}, "cat 'sub dir/i\t", "cat 'sub dir/in it' ", "sub dir/in it"},
        // A quoted blank or operator does not end the word.
        {{"a | b"}, "cat 'a |\t", "cat 'a | b' ", "a | b"},
    };
    for (const auto &row : rows)
        check_row(row);
}

// A directory gets its '/' and no space: the next Tab goes on inside it.
TEST(Complete, ADirectoryGetsASlashAndNoSpace)
{
    const struct {
        std::string name;
        std::string keys;
        std::string line;
        std::string where; // the prompt's directory after the line, under the session's
    } rows[] = {
        {"docs/", "cd d\t", "cd docs/", "/docs"},
        {"my docs/", "cd my\t", "cd 'my docs/'", "/my docs"},
        {"a/b/", "cd a\t\t", "cd a/b/", "/a/b"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keys);
        ptyt::Session s;
        make_names(s.dir(), {row.name});
        ASSERT_TRUE(s.expect(s.dir() + "$ "));
        EXPECT_TRUE(ptyt::run_line(s, row.keys, s.dir() + row.where + "$ "));
        EXPECT_EQ(last_line(s.dir()), row.line);
        s.send(kCtrlD);
        s.wait_exit();
    }
}

// The PATH holds two programs in two directories; beside them a file without execute
// permission and a directory, which are not programs.
struct Bin {
    std::string dir = scratch::make("tindle-bin");
    Bin()
    {
        make_file(dir + "/zzprog", "#!/bin/sh\necho ran zzprog $1\n", 0755);
        make_file(dir + "/zzplain", "", 0644);
        fs::create_directories(dir + "/zzdir");
        make_file(dir + "/later/zzsecond", "#!/bin/sh\necho ran zzsecond\n", 0755);
        make_file(dir + "/tools/run me", "#!/bin/sh\necho ran me\n", 0755);
    }
    ~Bin()
    {
        scratch::remove_tree(dir);
    }
    std::string path() const
    {
        return "PATH=" + dir + ":" + dir + "/later:/usr/bin:/bin";
    }
};

TEST(Complete, TheFirstWordCompletesFromTheBuiltinsAndThePath)
{
    const Bin bin;
    const Row rows[] = {
        // The working directory's zzfile is no command.
        {{"zzfile"}, "zzp\t", "zzprog ", "ran zzprog"},
        {{"zzfile"}, "zzs\t", "zzsecond ", "ran zzsecond"},
        // Built-ins (echo is a program too, and offered once); the start of the line need not
        // be the start of the word.
        {{}, "expo\t", "export ", "declare -x HOME=\"{dir}\""},
        {{}, "  ech\thi", "  echo hi", "hi"},
        // After a pipe, with or without blanks.
        {{}, "echo x | zzp\t", "echo x | zzprog ", "ran zzprog"},
        {{}, "echo x|zzp\t", "echo x|zzprog ", "ran zzprog"},
        // After a redirection and its file, the command is still to come.
        {{"in"}, "< in zzp\t", "< in zzprog ", "ran zzprog"},
        // Elsewhere a file; a first word with a '/' is a file name too.
        {{"zzfile"}, "zzprog zzf\t", "zzprog zzfile ", "ran zzprog zzfile"},
        {{}, bin.dir + "/tools/r\t", "'" + bin.dir + "/tools/run me' ", "ran me"},
    };
    for (const auto &row : rows)
        check_row(row, {bin.path()});
}

TEST(Complete, SeveralCommandsAreListedWithoutFilesOrDirectories)
{
    const Bin bin;
    const struct {
        std::string keys;
        std::vector<std::string> names;
    } rows[] = {
        {"zz\t\t\t", {"zzprog", "zzsecond"}},
        {"ex\t\t", {"exit", "export"}},
        {"echo x | zz\t\t\t", {"zzprog", "zzsecond"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keys);
        // Only the shell's own PATH counts: the first entry is dropped by an export.
        ptyt::Session s({bin.path()});
        make_names(s.dir(), {"zzfile", "zzdir/", "exfile"});
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        ASSERT_TRUE(ptyt::run_line(s, "export PATH=" + bin.dir + "/later:" + bin.dir, prompt));
        s.send(row.keys);
        EXPECT_TRUE(s.expect(prompt + row.keys.substr(0, row.keys.find('\t'))));
        EXPECT_TRUE(listed(s.screen(), row.names)) << ptyt::visible(s.screen());
        s.send(std::string(kCtrlU) + kCtrlD);
        s.wait_exit();
    }
}

TEST(Complete, SeveralMatchesGiveTheirCommonStartThenAList)
{
    ptyt::Session s;
    make_names(s.dir(), {"plain1", "plain2", "plainly/"});
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    // The common start, then a Tab that adds nothing, then the list; the line is drawn again
    // as it was, and can be finished by hand.
    s.send("cat pl\t\t\t");
    EXPECT_TRUE(s.expect(prompt + "cat plain"));
    EXPECT_TRUE(listed(s.screen(), {"plain1", "plain2", "plainly/"})) << ptyt::visible(s.screen());
    s.send("2\r");
    EXPECT_TRUE(s.expect("\r\nplain2\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    EXPECT_EQ(last_line(s.dir()), "cat plain2");
    // What the names share is what was typed: the word stays as it is, quote and all.
    s.send("cat 'plain\t\t");
    EXPECT_TRUE(s.expect(prompt + "cat 'plain"));
    s.send("1'\r");
    EXPECT_TRUE(s.expect("\r\nplain1\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    EXPECT_EQ(last_line(s.dir()), "cat 'plain1'");
    // Meta-* would put every name in the whole line's place: it inserts nothing.
    s.send("cat pl\x1b*ain1\r");
    EXPECT_TRUE(s.expect("\r\nplain1\r\n"));
    EXPECT_TRUE(s.expect(prompt));
    EXPECT_EQ(last_line(s.dir()), "cat plain1");
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// A link is what it names: a directory's gets the '/', anything else (a link to nothing
// too) the space; on the PATH, a link to a program is one, a link to a directory or to
// nothing is none.
TEST(Complete, ALinkIsTheFileItNames)
{
    const std::string bin = scratch::make("tindle-links");
    make_file(bin + "/zzreal", "#!/bin/sh\necho ran zzreal\n", 0755);
    fs::create_directories(bin + "/sub");
    fs::create_symlink("zzreal", bin + "/zzlinked");
    fs::create_symlink("sub", bin + "/zzdir");
    fs::create_symlink("nowhere", bin + "/zzdangling");
    const Row rows[] = {
        {{"real/"}, "echo rl\t", "echo rlink/", "rlink/", {{"rlink", "real"}}},
        {{"real/"}, "echo dl\t", "echo dlink/", "dlink/", {{"rlink", "real"}, {"dlink", "rlink"}}},
        {{"file"}, "echo fl\t", "echo flink ", "flink", {{"flink", "file"}}},
        {{}, "echo go\t", "echo gone ", "gone", {{"gone", "nowhere"}}},
        {{}, "zzl\t", "zzlinked ", "ran zzreal"},
        // zzdir and zzdangling are no programs: nothing to insert.
        {{}, "zzd\t", "zzd", "zzd: " + msg::kNotFound},
    };
    for (const auto &row : rows)
        check_row(row, {"PATH=" + bin + ":/usr/bin:/bin"});
    scratch::remove_tree(bin);
}

// Readline lists the names in the order of their bytes, read unsigned: after the shell's
// own sort where every name shows as it is, after its own sort of the shown forms where a
// name shows otherwise (^A sorts after B, though the byte 0x01 sorts before it).
TEST(Complete, AListIsInTheOrderOfItsBytes)
{
    const struct {
        std::string locale;
        std::vector<std::string> names;
        std::vector<std::string> listed;
    } rows[] = {
        {"C.UTF-8",
         {"z\xc3\xa9", "zb", "z~", "z_x", "za", "zB"},
         {"zB", "z_x", "za", "zb", "z~", "z\xc3\xa9"}},
        {"C", {"za", "z\x01", "zB", "z_"}, {"zB", "z^A", "z_", "za"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale);
        ptyt::Session s({"LC_ALL=" + row.locale});
        make_names(s.dir(), row.names);
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        s.send("cat z\t\t");
        EXPECT_TRUE(s.expect(prompt + "cat z"));
        EXPECT_TRUE(listed(s.screen(), row.listed)) << ptyt::visible(s.screen());
        s.send(std::string(kCtrlU) + kCtrlD);
        s.wait_exit();
    }
}

// Past 100 names Readline asks before it lists them, and counts them: each name once, a
// program in two PATH directories too.
TEST(Complete, ManyNamesAreCountedOnceEach)
{
    const std::string bin = scratch::make("tindle-many");
    std::vector<std::string> files;
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "zq%03d", i);
        make_file(bin + "/one/" + name, "", 0755);
        make_file(bin + "/two/" + name, "", 0755);
        files.push_back(std::string(name) + (i % 7 == 0 ? "/" : ""));
    }
    make_file(bin + "/two/zqonly", "", 0755);
    const struct {
        std::string keys;
        std::string count;
    } rows[] = {
        {"zq\t\t", "151"},
        {"cat zq\t\t", "150"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keys);
        ptyt::Session s({"PATH=" + bin + "/one:" + bin + "/two"});
        make_names(s.dir(), files);
        const std::string prompt = s.dir() + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        s.send(row.keys);
        EXPECT_TRUE(s.expect("\r\nDisplay all " + row.count + " possibilities? (y or n)"));
        s.send("n");
        EXPECT_TRUE(s.expect(prompt + row.keys.substr(0, row.keys.find('\t'))));
        s.send(std::string(kCtrlU) + kCtrlD);
        s.wait_exit();
    }
    scratch::remove_tree(bin);
}

// ~ is an ordinary character: "~/" is a directory named ~, never the home directory.
TEST(Complete, TildeIsNeverExpanded)
{
    const std::string home = scratch::make("tindle-home");
    make_file(home + "/tildefile", "in home\n");
    const Row rows[] = {
        {{"~/inside"}, "cat ~/\t", "cat ~/inside ", "~/inside"},
        {{"~/inside"}, "echo ~/t\t", "echo ~/t", "~/t"},
        // Nothing found is nothing inserted: Readline's own file names would take ~ as home.
        {{"~/inside"}, "~/t\t", "~/t", "~/t: " + msg::kNotFound},
        {{"~ home/inside"}, "cat ~\t\t", "cat '~ home/inside' ", "~ home/inside"},
    };
    for (const auto &row : rows) {
        const std::string screen = check_row(row, {"HOME=" + home}, home);
        EXPECT_EQ(screen.find("tildefile"), std::string::npos) << ptyt::visible(screen);
    }
    scratch::remove_tree(home);
}

} // namespace
