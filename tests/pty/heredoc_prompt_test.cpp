// Here-documents typed at a terminal: the "> " prompt, and Ctrl-C, Ctrl-\ and Ctrl-D while
// the document is read and once it has ended.
#include "child.h"
#include "messages.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace
{

const char *const kCtrlC = "\x03";
const char *const kCtrlBackslash = "\x1c";
const char *const kCtrlD = "\x04";
const char *const kDocPrompt = "\n> ";

// True when `s` is `a` and `b` woven together, each keeping its own order.
bool is_interleaving(const std::string &s, const std::string &a, const std::string &b)
{
    if (s.size() != a.size() + b.size())
        return false;
    // can[j]: the first i + j bytes of s weave the first i of a with the first j of b.
    std::vector<bool> can(b.size() + 1, false);
    for (std::size_t i = 0; i <= a.size(); i++) {
        for (std::size_t j = 0; j <= b.size(); j++) {
            if (i == 0 && j == 0)
                can[j] = true;
            else
                can[j] = (i > 0 && can[j] && a[i - 1] == s[i + j - 1]) ||
                         (j > 0 && can[j - 1] && b[j - 1] == s[i + j - 1]);
        }
    }
    return can[b.size()];
}

// Two processes write `a` and `b` at once, a byte per write, so their bytes may mix: waits
// for as many bytes as both hold, checks that they are the two texts woven together, and
// moves the mark behind them.
bool expect_interleaved(ptyt::Session &s, const std::string &a, const std::string &b,
                        int timeout_ms = 5000)
{
    const std::size_t n = a.size() + b.size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (s.since_mark().size() < n && std::chrono::steady_clock::now() < deadline)
        s.pump(20);
    const std::string got = s.since_mark().substr(0, n);
    if (!is_interleaving(got, a, b)) {
        ADD_FAILURE() << "expected \"" << ptyt::visible(a) << "\" and \"" << ptyt::visible(b)
                      << "\" woven together, got \"" << ptyt::visible(got) << "\"";
        return false;
    }
    return s.expect(got, 0);
}

// The screen without the scratch directory's name, whose random letters could hold any text.
std::string without_dir(const ptyt::Session &s)
{
    std::string screen = s.screen();
    const std::string dir = s.dir();
    for (std::size_t at; (at = screen.find(dir)) != std::string::npos;)
        screen.erase(at, dir.size());
    return screen;
}

std::size_t count(const std::string &screen, const std::string &text)
{
    std::size_t n = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos;
         at = screen.find(text, at + text.size()))
        n++;
    return n;
}

// Starts a shell and types `command`, whose first "> " prompt is then on the screen.
void start_document(ptyt::Session &s, const std::string &command, std::string &prompt)
{
    prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    s.send(command + "\r");
    ASSERT_TRUE(s.expect(kDocPrompt));
}

// Types each line and waits for the "> " prompt that follows it.
void type_lines(ptyt::Session &s, const std::vector<std::string> &lines)
{
    for (const auto &l : lines) {
        s.send(l + "\r");
        EXPECT_TRUE(s.expect(kDocPrompt));
    }
}

TEST(HeredocPrompt, EachLineIsReadAtTheDocumentPrompt)
{
    const struct {
        std::string command;
        std::vector<std::string> lines; // before the delimiter line
        std::string delimiter;
        std::string output; // as the terminal shows it
    } rows[] = {
        {"cat << EOF", {"a", "b"}, "EOF", "a\r\nb\r\n"},
        {"cat << EOF", {"EOF ", "eof", "", "$HOME"}, "EOF", "EOF \r\neof\r\n\r\n$HOME\r\n"},
        {"cat << 'EOF'", {"EOF"}, "'EOF'", "EOF\r\n"},
        {"cat << EOF | wc -l", {"1", "2", "3"}, "EOF", "3\r\n"},
        {"cat << A << B", {"a", "A", "b"}, "B", "b\r\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("\"" + row.command + "\"");
        ptyt::Session s;
        std::string prompt;
        start_document(s, row.command, prompt);
        type_lines(s, row.lines);
        s.send(row.delimiter + "\r");
        EXPECT_TRUE(s.expect(row.delimiter + "\r\n" + row.output + prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// The lines of a document are not commands, and do not go into the history.
TEST(HeredocPrompt, TheDocumentStaysOutOfTheHistory)
{
    ptyt::Session s;
    std::string prompt;
    start_document(s, "cat << EOF", prompt);
    type_lines(s, {"docline"});
    s.send("EOF\r");
    ASSERT_TRUE(s.expect("docline\r\n" + prompt));
    // One step back is the command itself, not a line of its document; there is nothing
    // older, so a second step only rings the bell.
    s.send("\x1b[A");
    EXPECT_TRUE(s.expect("cat << EOF"));
    s.send("\x1b[A");
    EXPECT_TRUE(s.expect("\x07"));
    s.pump(100);
    EXPECT_EQ(s.since_mark().find("docline"), std::string::npos) << ptyt::visible(s.screen());
    EXPECT_EQ(s.since_mark().find("EOF\r"), std::string::npos) << ptyt::visible(s.screen());
    s.send(kCtrlC);
    EXPECT_TRUE(s.expect("\n" + prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(HeredocPrompt, CtrlBackslashWritesPbAndTheChildBozoman)
{
    ptyt::Session s;
    std::string prompt;
    start_document(s, "cat << EOF", prompt);
    s.send("ab");
    ASSERT_TRUE(s.expect("ab"));
    s.send(kCtrlBackslash);
    // "pb" for the shell that waits, "bozoman" for the child at its own prompt: the child,
    // which holds the line, writes both and then draws the line again on the next line.
    EXPECT_TRUE(expect_interleaved(s, "pb", "bozoman"));
    EXPECT_TRUE(s.expect("\r\n> ab"));
    // The line being typed stays as it was.
    s.send("cd\r");
    EXPECT_TRUE(s.expect(kDocPrompt));
    s.send("EOF\r");
    EXPECT_TRUE(s.expect("EOF\r\nabcd\r\n" + prompt));
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

// bash gives up the document and the line on Ctrl-C; here the document goes on.
TEST(HeredocPrompt, CtrlCDropsTheLineButNotTheDocumentUnlikeBash)
{
    for (const std::string typed : {"dropped", ""}) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        ptyt::Session s;
        std::string prompt;
        start_document(s, "cat << EOF", prompt);
        type_lines(s, {"first"});
        if (!typed.empty()) {
            s.send(typed);
            ASSERT_TRUE(s.expect(typed));
        }
        s.send(kCtrlC);
        // The shell sends SIGQUIT to the child, which writes "bozoman" and draws its line
        // again; the child's own Ctrl-C gives it a fresh "> " line. Either comes first.
        EXPECT_TRUE(expect_interleaved(s, "bozoman", "\r\n> "));
        type_lines(s, {"kept"});
        s.send("EOF\r");
        EXPECT_TRUE(s.expect("EOF\r\nfirst\r\nkept\r\n" + prompt));
        // Ctrl-C makes the shell write nothing.
        EXPECT_EQ(without_dir(s).find("pb"), std::string::npos) << ptyt::visible(s.screen());
        s.send("echo $?\r");
        EXPECT_TRUE(s.expect("\n0\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

TEST(HeredocPrompt, CtrlDEndsTheDocumentWithTheLinesBeforeIt)
{
    const struct {
        std::vector<std::string> lines;
        std::string output; // right behind the last "> ", where Ctrl-D left the cursor
    } rows[] = {
        {{"one", "two"}, "one\r\ntwo\r\n"},
        {{""}, "\r\n"},
        {{}, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.lines.size()) + " lines before Ctrl-D");
        ptyt::Session s;
        std::string prompt;
        start_document(s, "cat << EOF", prompt);
        type_lines(s, row.lines);
        s.send(kCtrlD);
        EXPECT_TRUE(s.expect(row.output + prompt));
        // The shell goes on, and the status is cat's.
        s.send("echo $?\r");
        EXPECT_TRUE(s.expect("\n0\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

TEST(HeredocPrompt, AfterTheDocumentTheKeysActAsAtThePrompt)
{
    struct Key {
        std::string key;
        std::string shown; // what shows the key handled, before the next goes; "" for none
    };
    const struct {
        std::string name;
        std::vector<Key> keys; // after "cat << EOF" and the line "x"
    } rows[] = {
        {"ended by its delimiter", {{"EOF\r", ""}}},
        {"ended by Ctrl-D", {{kCtrlD, ""}}},
        // The shell's SIGQUIT for Ctrl-C handled before the key's own, which would merge with it.
        {"after Ctrl-C and Ctrl-\\ inside",
         {{kCtrlC, "bozoman"}, {kCtrlBackslash, "pbbozoman"}, {"EOF\r", ""}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ptyt::Session s;
        std::string prompt;
        start_document(s, "cat << EOF", prompt);
        type_lines(s, {"x"});
        for (const auto &k : row.keys) {
            s.send(k.key);
            if (!k.shown.empty()) {
                ASSERT_TRUE(s.expect(k.shown));
            }
        }
        ASSERT_TRUE(s.expect("x\r\n" + prompt));
        const std::size_t pbs = count(without_dir(s), "pb");
        s.send("echo kept");
        ASSERT_TRUE(s.expect("echo kept"));
        s.send(kCtrlBackslash);
        EXPECT_TRUE(s.expect("bozoman"));
        EXPECT_NE(s.screen().find(prompt + "echo keptbozoman"), std::string::npos)
            << ptyt::visible(s.screen());
        s.send(kCtrlC);
        EXPECT_TRUE(s.expect("\n" + prompt));
        s.send("echo $?\r");
        EXPECT_TRUE(s.expect("\n0\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        s.send(kCtrlD);
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_EQ(count(without_dir(s), "pb"), pbs) << ptyt::visible(s.screen());
    }
}

// At a terminal a child reads the document. Killed halfway, the shell says so, reads the rest
// of the document itself and drops it: its lines are never commands.
TEST(HeredocPrompt, AReaderKilledHalfwayLeavesNoLineToRunAsACommand)
{
    ptyt::Session s;
    const std::string prompt = s.dir() + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    s.send("cat << E\r");
    ASSERT_TRUE(s.expect(kDocPrompt));
    s.send("line1\r");
    ASSERT_TRUE(s.expect(kDocPrompt));
    const pid_t reader = child::sleeping_child(s.pid(), 5000);
    ASSERT_GT(reader, 0) << "no reader child";
    kill(reader, SIGKILL);
    EXPECT_TRUE(s.expect(msg::on_terminal(msg::heredoc_signal(9)) + "> "));
    s.send("echo INJECTED\r");
    ASSERT_TRUE(s.expect(kDocPrompt));
    s.send("E\r");
    ASSERT_TRUE(s.expect(prompt));
    s.send("echo after $?\r");
    EXPECT_TRUE(s.expect("\nafter 1\r\n"));
    // The output comes before the prompt, and Readline reads Ctrl-D only at the prompt.
    EXPECT_TRUE(s.expect(prompt));
    EXPECT_EQ(s.screen().find("\nINJECTED"), std::string::npos) << ptyt::visible(s.screen());
    s.send(kCtrlD);
    EXPECT_EQ(s.wait_exit(), 0);
}

} // namespace
