// A name never reaches the terminal as a control byte: the prompt shows the working
// directory's name, and a completion list the names, with each control character visible,
// as bash shows them; pwd and env still give the bytes as they are.
#include "scratch.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

// A byte a terminal takes as a control: C0, DEL, and a C1 control (0x80 to 0x9f), alone
// as an 8-bit terminal takes it, or in UTF-8 (0xc2 0x80 to 0xc2 0x9f). Bytes that continue
// another UTF-8 sequence are text.
bool has_control(const std::string &bytes)
{
    int follow = 0; // continuation bytes still due
    for (std::size_t i = 0; i < bytes.size(); i++) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
        if (c >= 0x80 && c <= 0xbf && follow > 0) {
            if (c <= 0x9f && i > 0 && bytes[i - 1] == '\xc2')
                return true;
            follow--;
            continue;
        }
        follow = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 ? 1 : 0;
        if (c >= 0x80 && c <= 0x9f)
            return true;
    }
    return false;
}

// A directory of its own for the names, which the shell starts in.
struct Names {
    Names() : base(scratch::make("tindle-names")) {}
    ~Names()
    {
        scratch::remove_tree(base);
    }
    std::string base;
};

const struct {
    std::string name;   // the directory's name
    std::string locale; // LC_ALL
    std::string shown;  // as the prompt shows it
} kNames[] = {
    // A title sequence: ESC ] 0 ; TEXT BEL.
    {"x\x1b]0;owned\x07", "C", "x^[]0;owned^G"},
    {"t\tn\x01", "C", "t^In^A"},
    {"d\177e", "C", "d^?e"},
    // The C1 control CSI, in UTF-8 and alone; cat -v's forms, byte by byte.
    {"c\xc2\x9bq", "C.UTF-8", "cM-BM-^[q"},
    {"c\xc2\x9bq", "C", "cM-BM-^[q"},
    {"h\x9b\xffq", "C.UTF-8", "hM-^[M-^?q"},
    // A printable character passes in a UTF-8 locale; elsewhere its bytes are not text.
    {"\xc3\xa9t\xc3\xa9", "C.UTF-8", "\xc3\xa9t\xc3\xa9"},
    {"\xc3\xa9t\xc3\xa9", "C", "M-CM-)tM-CM-)"},
    // An overlong form is no UTF-8.
    {"o\xc0\xafk", "C.UTF-8", "oM-@M-/k"},
};

TEST(Visible, ThePromptShowsControlBytesOfTheDirectoryNameVisibly)
{
    for (const auto &row : kNames) {
        SCOPED_TRACE("\"" + ptyt::visible(row.name) + "\" in " + row.locale);
        Names names;
        const std::string dir = names.base + "/" + row.name;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ptyt::Session s({"LC_ALL=" + row.locale, "NAME=" + row.name}, dir);
        const std::string prompt = names.base + "/" + row.shown + "$ ";
        s.set_prompt(prompt);
        ASSERT_TRUE(s.expect(prompt));
        // The first prompt is all the shell has sent.
        EXPECT_EQ(s.screen(), prompt) << ptyt::visible(s.screen());
        EXPECT_FALSE(has_control(s.screen())) << ptyt::visible(s.screen());
        // pwd and env give the name as it is.
        s.send("pwd\r");
        EXPECT_TRUE(s.expect("\r\n" + dir + "\r\n" + prompt));
        s.send("env\r");
        EXPECT_TRUE(s.expect("\r\nNAME=" + row.name + "\r\n"));
        EXPECT_TRUE(s.expect(prompt));
        s.send("\x04");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// The name reached through completion and cd, as a user meets it: Readline shows the
// control characters of the line itself, and the new prompt shows them too.
TEST(Visible, CdIntoADirectoryWithATitleSequenceInItsName)
{
    Names names;
    const std::string name = "x\x1b]0;owned\x07";
    ASSERT_EQ(mkdir((names.base + "/" + name).c_str(), 0700), 0);
    ptyt::Session s({}, names.base);
    const std::string prompt = names.base + "$ ";
    ASSERT_TRUE(s.expect(prompt));
    s.send("cd x\t");
    ASSERT_TRUE(s.expect("cd x^[]0;owned^G/"));
    s.send("\r");
    const std::string moved = names.base + "/x^[]0;owned^G$ ";
    s.set_prompt(moved);
    EXPECT_TRUE(s.expect("\r\n" + moved));
    s.send("pwd\r");
    EXPECT_TRUE(s.expect("\r\n" + names.base + "/" + name + "\r\n" + moved));
    s.send("\x04");
    EXPECT_EQ(s.wait_exit(), 0);
    // Nothing of the sequence went out raw, but through pwd.
    const std::string screen = s.screen();
    const std::string raw = "\x1b]0;owned\x07";
    EXPECT_EQ(screen.find(raw), screen.rfind(raw)) << ptyt::visible(screen);
}

TEST(Visible, ACompletionListShowsControlBytesOfTheNamesVisibly)
{
    const struct {
        std::string locale;
        std::vector<std::string> files;
        std::vector<std::string> shown;
    } rows[] = {
        {"C",
         {"a\x1b]0;t\x07", "a\007b", "ab\x9b", "ad\xc2\x9b"},
         {"a^[]0;t^G", "a^Gb", "abM-^[", "adM-BM-^["}},
        {"C.UTF-8",
         {"a\x1b]0;t\x07", "ab\x9b", "ad\xc2\x9b", "a\xc3\xa9"},
         {"a^[]0;t^G", "abM-^[", "adM-BM-^[", "a\xc3\xa9"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.locale);
        Names names;
        for (const auto &f : row.files)
            std::ofstream(names.base + "/" + f).flush();
        ptyt::Session s({"LC_ALL=" + row.locale}, names.base);
        const std::string prompt = names.base + "$ ";
        ASSERT_TRUE(s.expect(prompt));
        // The first Tab adds nothing to "a" and rings the bell; the second lists the names.
        s.send("cat a\t");
        ASSERT_TRUE(s.expect("cat a\x07"));
        s.send("\t");
        EXPECT_TRUE(s.expect("\r\n" + prompt + "cat a"));
        const std::string listing = s.screen().substr(prompt.size());
        for (const auto &shown : row.shown)
            EXPECT_NE(listing.find(shown), std::string::npos) << shown << " in\n"
                                                              << ptyt::visible(listing);
        // Readline rings the bell on its own; no other control byte.
        std::string quiet = listing;
        std::erase(quiet, '\x07');
        std::erase(quiet, '\r');
        std::erase(quiet, '\n');
        EXPECT_FALSE(has_control(quiet)) << ptyt::visible(listing);
        s.send("\x03");
        EXPECT_TRUE(s.expect("\n" + prompt));
        s.send("\x04");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

} // namespace
