// The Readline module, which a terminal session loads from beside the shell's binary. A shell
// whose module is missing or broken says so once and goes on at the terminal without
// Readline: its prompt on standard error, the line as the terminal hands it over, the keys
// as at Readline's prompt.
#include "scratch.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

TEST(EditModule, WithoutItsModuleTheShellSaysSoOnceAndGoesOnWithoutReadline)
{
    const std::string library = some_library();
    ASSERT_NE(library, "") << "no libm.so.6 in this process";
    const struct {
        std::string name;
        std::string beside; // copied to the module's place beside the binary; "-": empty
        std::string reason; // the message's end, after the path
    } rows[] = {
        {"no module", "", "cannot open shared object file: No such file or directory"},
        {"an empty file", "-", "file too short"},
        {"another library", library, "undefined symbol: tindle_edit_table_2"},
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
            EXPECT_TRUE(s.expect("tindle: readline: " + base + "/"));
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
            EXPECT_EQ(count(screen, "tindle: readline:"), 1u) << ptyt::visible(screen);
            EXPECT_EQ(screen.find("\ndropped"), std::string::npos) << ptyt::visible(screen);
            EXPECT_EQ(screen.find("\ngone"), std::string::npos) << ptyt::visible(screen);
        }
        scratch::remove_tree(base);
    }
}

} // namespace
