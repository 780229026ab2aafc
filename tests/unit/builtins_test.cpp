// The seven built-ins and exit's numeric test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "builtins/builtins.h"
#include "env.h"
#include "fixtures.h"
#include "messages.h"
#include "ox_capture.h"

namespace
{

using fixtures::Args;
using fixtures::Scratch;

// The environment list of a made-up process environment.
struct Env {
    // The list's head pointer, held by address so that a built-in can change the first node too.
    // This struct owns both the list and the cell that holds the pointer.
    t_list **head = nullptr;

    explicit Env(const std::vector<std::string> &strings)
    {
        // The argument array lives only until the constructor returns, while the list lives as
        // long as the Env, so the tests rely on the list not pointing into it.
        Args args(strings);
        head = init_env(args.get());
    }
    ~Env()
    {
        // The nodes go first, each entry through env_del, because the clearing still reads through
        // head; only then is the cell itself freed.
        ox_lstclear(head, env_del);
        free(head);
    }
    // A copy would share head, and the second destructor would clear and free the same list again.
    Env(const Env &) = delete;
    Env &operator=(const Env &) = delete;

    // Keys and values in list order.
    std::vector<std::pair<std::string, std::string>> entries() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        // The walk stops at the node whose next is null, so the last node is not reported: it
        // closes the list and carries no variable. An environment of just "A=1" thus yields one
        // pair, and an empty one yields none.
        for (t_list *node = *head; node != nullptr && node->next != nullptr; node = node->next) {
            const t_env *entry = static_cast<const t_env *>(node->content);
            out.emplace_back(entry->key, entry->value);
        }
        return out;
    }
    // Gives the value of the first entry with this key. An absent key is nullopt, which keeps it
    // apart from a variable set to the empty string; the export rows depend on that difference.
    std::optional<std::string> find(const std::string &key) const
    {
        for (const auto &[k, v] : entries())
            if (k == key)
                return v;
        return std::nullopt;
    }
};

} // namespace

TEST(BuiltinAtoiCheck, ClassifiesExitArguments)
{
    // The expected classes are 0 for a number that fits an int, 1 for text that is no number and 2
    // for a number out of range. "2147483648" is one above INT_MAX and gives 2, while
    // "00000000002147483647" gives 0, so the value counts and not the number of digits. Empty and
    // blank input pass as 0, and blanks are accepted in front but not behind.
    const struct {
        const char *input;
        int expected;
    } rows[] = {
        {"", 0},
        {"  7", 0},
        {"+7", 0},
        {"-", 1},
        {"+", 1},
        {"5-", 1},
        {"7 ", 1},
        {"--5", 1},
        {"2147483647", 0},
        {"2147483648", 2},
        {"-2147483648", 0},
        {"-2147483649", 2},
        {"   ", 0},
        {"\t\n-12", 0},
        {"abc", 1},
        {"+-1", 1},
        {" -", 1},
        {"12a", 1},
        {"0", 0},
        {"-0", 0},
        {"00000000002147483647", 0},
        {"99999999999999999999999", 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("input \"") + row.input + "\"");
        EXPECT_EQ(ox_atoi_check(row.input), row.expected);
    }
}

TEST(BuiltinExit, ResultsAndMessages)
{
    // A status is the number's low eight bits: "-1" gives 255, "256" gives 0 and "2147483647"
    // gives 255. The rows also fix the order of the checks. A first word that is no number is
    // refused even with a second one present ("abc", "def"); then the count is judged, so
    // "2147483648", "1" is too many; the range comes last. The result -1 lies outside 0 to 255 and
    // so cannot be mistaken for a status.
    const struct {
        std::vector<std::string> args;
        int expected;
        std::string message;
    } rows[] = {
        {{}, 0, ""},
        {{"99"}, 99, ""},
        {{"-1"}, 255, ""},
        {{"256"}, 0, ""},
        {{"+7"}, 7, ""},
        {{" 7"}, 7, ""},
        {{""}, 0, ""},
        {{"2147483647"}, 255, ""},
        {{"-2147483648"}, 0, ""},
        {{"2147483648"}, 2, msg::exit_numeric("2147483648")},
        {{"-2147483649"}, 2, msg::exit_numeric("-2147483649")},
        {{"abc"}, 1, msg::exit_numeric("abc")},
        {{"abc", "def"}, 1, msg::exit_numeric("abc")},
        {{"1", "2"}, -1, msg::kExitTooMany},
        {{"2147483648", "1"}, -1, msg::kExitTooMany},
        {{"-"}, 1, msg::exit_numeric("-")},
        {{"7 "}, 1, msg::exit_numeric("7 ")},
        {{"--5"}, 1, msg::exit_numeric("--5")},
    };
    for (const auto &row : rows) {
        std::string trace = "exit";
        for (const std::string &word : row.args)
            trace += " '" + word + "'";
        SCOPED_TRACE(trace);
        Args args(row.args);
        // ox_exit returns its result here instead of ending the process, which is what lets one
        // test go through all rows. Its messages go to descriptor 2, not to one passed in.
        const OxWritten err = ox_capture_fd(2, [&] { return ox_exit(args.get()); });
        EXPECT_EQ(err.result, row.expected);
        EXPECT_EQ(err.bytes, row.message);
    }
}

TEST(BuiltinEcho, IsSpaceAndCheckArgument)
{
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        EXPECT_EQ(is_space(c), 1) << "byte " << int(c);
    // The NUL matters most here: if it counted as a space, a loop that skips blanks would run past
    // the end of the string.
    for (const char c : {'\0', 'a', '-', '\x1c', '\x7f'})
        EXPECT_EQ(is_space(c), 0) << "byte " << int(c);

    // A result of 0 means the argument is not text to print, and 1 means it is. The flag only ever
    // goes from 0 to 1 in these rows: "-n-n" and a bare "n" raise it, "-" and "---" leave it, and
    // "-" with the flag already at 1 does not clear it. " -n" counts as text because
    // check_argument does not skip blanks itself; echo's "\t-n" row shows that they are gone by
    // the time echo judges a word.
    const struct {
        const char *str;
        int check_in;
        int result;
        int check_out;
    } rows[] = {
        {"", 0, 0, 0},     {"-", 0, 0, 0},  {"---", 0, 0, 0}, {"n", 0, 0, 1},
        {"-n-n", 0, 0, 1}, {"nn", 0, 0, 1}, {"-nx", 0, 1, 0}, {"hi", 0, 1, 0},
        {"-x", 1, 1, 1},   {"-", 1, 0, 1},  {" -n", 0, 1, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("argument \"") + row.str + "\"");
        // The rows are const and check_argument writes through the pointer, so it gets a copy of
        // the starting value.
        int check = row.check_in;
        EXPECT_EQ(check_argument(row.str, &check), row.result);
        EXPECT_EQ(check, row.check_out);
    }
}

TEST(BuiltinEcho, OptionRules)
{
    // Words made only of dashes vanish, but the space before them stays: "a", "-" gives "a \n",
    // since the space follows from there being another argument, not another text. An option after
    // text still takes away the newline, so "hi", "-n" ends as "hi ". Leading blanks of a word are
    // dropped.
    const struct {
        std::vector<std::string> args;
        const char *expected;
    } rows[] = {
        {{}, "\n"},
        {{"-n"}, ""},
        {{"-n", "hi"}, "hi"},
        // The option walk holds: after -nnn everything is text.
        {{"-nnn", "-n", "hi"}, "-n hi"},
        {{"-n-n", "hi"}, "hi"},
        {{"hi", "-n"}, "hi "},
        {{"-nx", "hi"}, "-nx hi\n"},
        {{"-", "hi"}, "hi\n"},
        {{"--", "hi"}, "hi\n"},
        {{"n"}, ""},
        {{"nn", "hi"}, "hi"},
        {{"-n", "-"}, "-"},
        {{"a", "", "b"}, "a b\n"},
        {{"a", "-"}, "a \n"},
        {{"  hi"}, "hi\n"},
        {{"\t-n", "x"}, "x"},
        {{"-n", "  x"}, "x"},
        {{"a", "b", "c"}, "a b c\n"},
        {{"-", "-", "-"}, "\n"},
    };
    for (const auto &row : rows) {
        std::string trace = "echo";
        for (const std::string &word : row.args)
            trace += " '" + word + "'";
        SCOPED_TRACE(trace);
        Args args(row.args);
        const OxWritten out = ox_capture([&](int fd) { return echo(fd, args.get()); });
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.bytes, row.expected);
    }
}

TEST(BuiltinPwd, WritesTheWorkingDirectory)
{
    // Making the Scratch also makes its directory the current one, which is why pwd is expected to
    // name it and later tests can use relative paths.
    Scratch scratch;
    const OxWritten out = ox_capture(pwd);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.bytes, scratch.dir.string() + "\n");

    // get_pwd hands the path to its caller, who must free it, and uses the descriptor only for its
    // error message, so a successful call leaves the capture empty.
    char *path = nullptr;
    const OxWritten quiet = ox_capture([&](int fd) {
        path = get_pwd(fd);
        return 0;
    });
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), scratch.dir.string());
    EXPECT_EQ(quiet.bytes, "");
    free(path);
}

TEST(BuiltinPwd, RemovedDirectoryGivesTheMessage)
{
    Scratch scratch;
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // The process must already be inside the directory when it is removed: it then has a working
    // directory without a path, and getcwd fails.
    std::filesystem::remove(scratch.dir / "gone");

    const OxWritten out = ox_capture(pwd);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.bytes, "Error getcwd\n");

    // Starts as something other than null, so that the null checked below can only have come from
    // get_pwd.
    const char *path = "not asked";
    const OxWritten msg = ox_capture([&](int fd) {
        path = get_pwd(fd);
        return 0;
    });
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(msg.bytes, "Error getcwd\n");
}

TEST(BuiltinEnv, PrintsEveryEntryInOrder)
{
    // The entries come out by key, not in the order given: B, A, E prints as A, B, E. "A=b=c"
    // splits at the first "=" and so prints back unchanged.
    const struct {
        std::vector<std::string> env;
        const char *expected;
    } rows[] = {
        {{}, ""},
        {{"B=2", "A=1", "E="}, "A=1\nB=2\nE=\n"},
        {{"A=b=c"}, "A=b=c\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.expected);
        Env env(row.env);
        // Checked before use, because the built-ins and entries() work through this pointer.
        // ASSERT ends the test here, where EXPECT would go on.
        ASSERT_NE(env.head, nullptr);
        const OxWritten out = ox_capture([&](int fd) { return print_env(env.head, fd); });
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.bytes, row.expected);
    }
}

TEST(BuiltinExport, ListsWithDeclareLines)
{
    Env env({"B=", "A=1", "Q=say \"x\""});
    ASSERT_NE(env.head, nullptr);
    // An empty argument list is what makes export_cmd list the variables instead of setting them.
    Args none({});
    const OxWritten out = ox_capture([&](int fd) { return export_cmd(env.head, none.get(), fd); });
    EXPECT_EQ(out.result, 0);
    // An empty value still gets its pair of quotes, and the quotes inside Q's value come out as
    // they are, with no backslash.
    EXPECT_EQ(out.bytes, "declare -x A=\"1\"\n"
                         "declare -x B=\"\"\n"
                         "declare -x Q=\"say \"x\"\"\n");

    Env empty({});
    const OxWritten nothing =
        ox_capture([&](int fd) { return export_cmd(empty.head, none.get(), fd); });
    EXPECT_EQ(nothing.result, 0);
    EXPECT_EQ(nothing.bytes, "");
}

// A short listing or message is one write.
TEST(BuiltinExport, ListingAndMessageInOneWrite)
{
    Env env({"AB=12", "C=3"});
    ASSERT_NE(env.head, nullptr);
    Args none({});
    const OxWritten listing =
        ox_capture([&](int fd) { return export_cmd(env.head, none.get(), fd); });
    EXPECT_EQ(listing.result, 0);
    // Comparing pieces instead of bytes is the point of this test: output split over two writes
    // would have the same bytes but two elements here.
    EXPECT_EQ(listing.pieces,
              (std::vector<std::string>{"declare -x AB=\"12\"\ndeclare -x C=\"3\"\n"}));

    // Two refusals in one call, so that the single piece also shows their messages being gathered
    // and not written one by one.
    Args args({"1A=5", "B-=2"});
    const OxWritten message =
        ox_capture([&](int fd) { return export_cmd(env.head, args.get(), fd); });
    EXPECT_EQ(message.result, 1);
    EXPECT_EQ(message.pieces, (std::vector<std::string>{"bash: export: `1A': not a valid "
                                                        "identifier\nbash: export: `B-': not "
                                                        "a valid identifier\n"}));
}

TEST(BuiltinExport, ArgumentsSetOrRefuse)
{
    using Expect = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // In `values`, nullopt demands that the key be absent. A refused word does not stop the later
    // ones: with "A-B=1", "C=2" the result is 1 and C is still set. The message names the part
    // before "=", as in "1A" for "1A=5", but the whole word when that part is empty ("=5"). A name
    // without "=" is set to the empty string, even over an old value, and an empty word is
    // accepted as an empty key.
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> args;
        int result;
        std::string message;
        Expect values;
    } rows[] = {
        {{}, {"A=1", "B=2"}, 0, "", {{"A", "1"}, {"B", "2"}}},
        {{}, {"A=b=c"}, 0, "", {{"A", "b=c"}}},
        {{"A=x"}, {"A="}, 0, "", {{"A", ""}}},
        {{"X=old"}, {"X"}, 0, "", {{"X", ""}}},
        {{}, {"NEW"}, 0, "", {{"NEW", ""}}},
        {{}, {"1A=5"}, 1, msg::export_invalid("1A"), {{"1A", std::nullopt}}},
        {{}, {"1A"}, 1, msg::export_invalid("1A"), {{"1A", std::nullopt}}},
        {{}, {"=5"}, 1, msg::export_invalid("=5"), {{"", std::nullopt}}},
        {{}, {"A-B=1", "C=2"}, 1, msg::export_invalid("A-B"), {{"A-B", std::nullopt}, {"C", "2"}}},
        {{}, {"_=1", "a_1=x"}, 0, "", {{"_", "1"}, {"a_1", "x"}}},
        {{}, {"A=1", "2=x", "B=3"}, 1, msg::export_invalid("2"), {{"A", "1"}, {"B", "3"}}},
        {{"A=1"}, {""}, 0, "", {{"", ""}, {"A", "1"}}},
    };
    for (const auto &row : rows) {
        std::string trace = "export";
        for (const std::string &word : row.args)
            trace += " '" + word + "'";
        SCOPED_TRACE(trace);
        Env env(row.env);
        ASSERT_NE(env.head, nullptr);
        Args args(row.args);
        const OxWritten out =
            ox_capture([&](int fd) { return export_cmd(env.head, args.get(), fd); });
        EXPECT_EQ(out.result, row.result);
        EXPECT_EQ(out.bytes, row.message);
        // Only the keys named in the row are looked up, so an unexpected extra entry would not
        // fail this test.
        for (const auto &[key, value] : row.values)
            EXPECT_EQ(env.find(key), value) << "key \"" << key << "\"";
    }
}

TEST(BuiltinExport, AddExportFlagsRefusedNames)
{
    Env env({});
    int err = 0;
    // The t_out is begun and ended inside the capture, so that whatever ox_out_end still has to
    // write is caught as well.
    const OxWritten both = ox_capture([&](int fd) {
        t_out out;
        ox_out_init(&out, fd);
        EXPECT_EQ(add_export(env.head, "OK=1", &out, &err), 0);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(add_export(env.head, "9x", &out, &err), 1);
        return ox_out_end(&out, "export");
    });
    // The output itself succeeded, so ox_out_end gives 0 although a name was refused; the refusal
    // is reported through add_export's result and err.
    EXPECT_EQ(both.result, 0);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(both.bytes, msg::export_invalid("9x"));
}

TEST(BuiltinUnset, RemovesOrRefuses)
{
    using Keys = std::vector<std::string>;
    // The entry is looked for before the name is judged: "1X" is removed without complaint when
    // present, while "1A" is refused when absent. An absent but valid name is no error. As with
    // export, a refusal does not stop the words after it, so C still goes after "1B".
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> args;
        int result;
        std::string message;
        Keys keys;
    } rows[] = {
        {{"A=1", "B=2"}, {"A"}, 0, "", {"B"}},
        {{"B=2"}, {"A"}, 0, "", {"B"}},
        {{"B=2"}, {}, 0, "", {"B"}},
        {{}, {"1A"}, 1, msg::unset_invalid("1A"), {}},
        {{"A=1", "C=3", "D=4"}, {"A", "1B", "C"}, 1, msg::unset_invalid("1B"), {"D"}},
        // A present entry goes whatever its key looks like.
        {{"1X=5", "Y=1"}, {"1X"}, 0, "", {"Y"}},
        // Every entry of a name given twice.
        {{"X=2", "X=1", "Y=3"}, {"X"}, 0, "", {"Y"}},
        {{}, {"a-b", "c=d"}, 1, msg::unset_invalid("a-b") + msg::unset_invalid("c=d"), {}},
    };
    for (const auto &row : rows) {
        std::string trace = "unset";
        for (const std::string &word : row.args)
            trace += " '" + word + "'";
        SCOPED_TRACE(trace);
        Env env(row.env);
        ASSERT_NE(env.head, nullptr);
        Args args(row.args);
        const OxWritten out = ox_capture([&](int fd) { return unset(env.head, args.get(), fd); });
        EXPECT_EQ(out.result, row.result);
        EXPECT_EQ(out.bytes, row.message);
        // The remaining keys are compared as a whole list, so an entry removed by mistake fails
        // the test as much as one left behind.
        Keys keys;
        for (const auto &entry : env.entries())
            keys.push_back(entry.first);
        EXPECT_EQ(keys, row.keys);
    }
}

TEST(BuiltinUnset, MessageInOneWrite)
{
    Env env({});
    Args args({"1A"});
    const OxWritten message = ox_capture([&](int fd) { return unset(env.head, args.get(), fd); });
    EXPECT_EQ(message.result, 1);
    EXPECT_EQ(message.pieces, (std::vector<std::string>{msg::unset_invalid("1A")}));
}

TEST(BuiltinCd, Forms)
{
    Scratch scratch;
    std::filesystem::create_directories(scratch.dir / "sub" / "deep");
    // A plain file, for the row where the path exists but is not a directory; cd gives the same
    // message there as for a missing path.
    std::ofstream("file").put('x');
    const std::string top = scratch.dir.string();
    const std::string sub = top + "/sub";
    const std::string parent = scratch.dir.parent_path().string();
    const std::string missing = msg::kCdMissing;
    // `cwd` is where the process must be afterwards, and the failing rows expect `top`: a refused
    // cd moves nowhere. The number of words is checked before the path, so "sub", "sub" fails
    // although the directory exists. An empty word is a missing path and does not mean HOME, while
    // an empty HOME counts as not set.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int result;
        std::string cwd;
        std::string message;
    } rows[] = {
        {{"/"}, {}, 0, "/", ""},
        {{sub}, {}, 0, sub, ""},
        {{"sub"}, {}, 0, sub, ""},
        {{"./sub"}, {}, 0, sub, ""},
        {{"sub/deep/.."}, {}, 0, sub, ""},
        {{"sub/"}, {}, 0, sub, ""},
        {{".."}, {}, 0, parent, ""},
        {{"../" + scratch.dir.filename().string()}, {}, 0, top, ""},
        {{"."}, {}, 0, top, ""},
        {{""}, {}, 1, top, missing},
        {{"nowhere"}, {}, 1, top, missing},
        {{"/nowhere/at/all"}, {}, 1, top, missing},
        {{"file"}, {}, 1, top, missing},
        {{"a", "b"}, {}, 1, top, msg::kCdTooMany},
        {{"sub", "sub"}, {}, 1, top, msg::kCdTooMany},
        {{}, {"HOME=" + sub}, 0, sub, ""},
        {{}, {}, 1, top, msg::kCdHomeNotSet},
        {{}, {"HOME="}, 1, top, msg::kCdHomeNotSet},
        {{}, {"HOME=" + top + "/nowhere"}, 1, top, missing},
    };
    for (const auto &row : rows) {
        std::string trace = "cd";
        for (const std::string &word : row.args)
            trace += " '" + word + "'";
        for (const std::string &var : row.env)
            trace += " with " + var;
        SCOPED_TRACE(trace);
        // cd changes the directory of the whole test process, so each row has to go back first;
        // otherwise "sub" would be resolved from wherever the row before ended.
        std::filesystem::current_path(scratch.dir);
        Env env(row.env);
        ASSERT_NE(env.head, nullptr);
        Args args(row.args);
        OxWritten out;
        // Two captures are nested because cd has two outputs to tell apart: messages are expected
        // on descriptor 2, and nothing on the one passed in. The inner result leaves through
        // `out`, since the outer call returns only its own.
        const OxWritten err = ox_capture_fd(2, [&] {
            out = ox_capture([&](int fd) { return move_folder(args.get(), fd, env.head); });
        });
        EXPECT_EQ(out.result, row.result);
        EXPECT_EQ(err.bytes, row.message);
        EXPECT_EQ(out.bytes, "");
        EXPECT_EQ(std::filesystem::current_path().string(), row.cwd);
    }
}

// The argument is handed to the kernel as written, whatever the working directory's text.
TEST(BuiltinCd, RelativePathsAreTheKernelsToResolve)
{
    {
        // From a removed directory, "etc" is not /etc.
        Scratch scratch;
        std::filesystem::create_directory("gone");
        std::filesystem::current_path("gone");
        std::filesystem::remove(scratch.dir / "gone");
        Env env({});
        // With no path to be had for the working directory, joining an empty text, "/" and "etc"
        // would give "/etc" and succeed wrongly. Handed over as it is, the name is looked up in
        // the removed directory and fails.
        Args etc({"etc"});
        OxWritten out;
        const OxWritten err = ox_capture_fd(2, [&] {
            out = ox_capture([&](int fd) { return move_folder(etc.get(), fd, env.head); });
        });
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(err.bytes, msg::kCdMissing);
        EXPECT_EQ(out.bytes, "");
        // The kernel still knows the parent of a removed directory, so ".." works without any path
        // text. It also brings the process back into the scratch directory.
        Args up({".."});
        EXPECT_EQ(move_folder(up.get(), 1, env.head), 0);
        EXPECT_EQ(std::filesystem::current_path(), scratch.dir);
    }
    {
        // Deep enough that the directory's text and the argument together pass 4096 bytes.
        Scratch scratch;
        const std::string step(200, 'd');
        // Each step adds 201 bytes, the slash and 200 letters, so the loop ends with a path of
        // 3950 to 4150 bytes. Even from 3950, one more step gives 3950 + 1 + 200 = 4151, past the
        // limit of 4096. Going down one relative name at a time keeps each call's own path short.
        while (std::filesystem::current_path().string().size() < 3950) {
            std::filesystem::create_directory(step);
            std::filesystem::current_path(step);
        }
        const std::filesystem::path deep = std::filesystem::current_path();
        std::filesystem::create_directory(step);
        // Guards the premise: with a shorter total, a cd that joined the two texts would pass as
        // well and the test would show nothing.
        ASSERT_GT(deep.string().size() + 1 + step.size(), 4096U);
        Env env({});
        Args args({step});
        OxWritten out;
        const OxWritten err = ox_capture_fd(2, [&] {
            out = ox_capture([&](int fd) { return move_folder(args.get(), fd, env.head); });
        });
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(err.bytes, "");
        EXPECT_EQ(std::filesystem::current_path(), deep / step);
        // Leaves the deep tree before the Scratch goes out of scope, so that the process does not
        // stay inside it.
        std::filesystem::current_path(scratch.dir);
    }
}
