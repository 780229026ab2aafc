// -x against bash's -x: each word of a table comes out in the very bytes bash writes, in the C
// locale and in a UTF-8 one.
#include "cases.h"
#include "harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct Row {
    const char *word;
    const char *in_c;    // the trace of the word under LC_ALL=C
    const char *in_utf8; // under LC_ALL=C.UTF-8; null: the same as in C
};

// Written from bash 5.2's -x and checked against the bash installed, when there is one.
const Row kRows[] = {
    // C1 controls: CSI, the first and the last.
    {"\302\2332J", "$'\\302\\2332J'", nullptr},
    {"\302\200", "$'\\302\\200'", nullptr},
    {"\302\237", "$'\\302\\237'", nullptr},
    // No UTF-8: a stray byte, a cut character, a lone continuation, a surrogate, an overlong
    // NUL, past U+10FFFF, Latin-1's e acute.
    {"\377", "$'\\377'", nullptr},
    {"\303", "$'\\303'", nullptr},
    {"\342\202x", "$'\\342\\202x'", nullptr},
    {"\200", "$'\\200'", nullptr},
    {"\355\240\200", "$'\\355\\240\\200'", nullptr},
    {"\300\200", "$'\\300\\200'", nullptr},
    {"\364\220\200\200", "$'\\364\\220\\200\\200'", nullptr},
    {"\351", "$'\\351'", nullptr},
    {"\377\001", "$'\\377\\001'", nullptr},
    // UTF-8 that is printable in a UTF-8 locale only, and some that is printable in none: the
    // line and paragraph separators and two noncharacters.
    {"\303\251", "$'\\303\\251'", "\303\251"},
    {"\302\240", "$'\\302\\240'", "\302\240"},
    {"\360\237\230\200", "$'\\360\\237\\230\\200'", "\360\237\230\200"},
    {"\303\251\001", "$'\\303\\251\\001'", "$'\303\251\\001'"},
    {"\342\200\250", "$'\\342\\200\\250'", nullptr},
    {"\342\200\251", "$'\\342\\200\\251'", nullptr},
    {"\357\277\276", "$'\\357\\277\\276'", nullptr},
    {"\357\267\220", "$'\\357\\267\\220'", nullptr},
    // C0 controls and DEL.
    {"\001", "$'\\001'", nullptr},
    {"\033", "$'\\E'", nullptr},
    {"a\177", "$'a\\177'", nullptr},
    {"\a\b\v\f\r", "$'\\a\\b\\v\\f\\r'", nullptr},
    // Single quotes, alone and mixed.
    {"'", "\\'", nullptr},
    {"''", "''\\'''\\'''", nullptr},
    {"a'b", "'a'\\''b'", nullptr},
    {"it's", "'it'\\''s'", nullptr},
    {"'a", "''\\''a'", nullptr},
    {"a'", "'a'\\'''", nullptr},
    {"a\"b", "'a\"b'", nullptr},
    {"", "''", nullptr},
    // A word that needs single quotes keeps its other bytes as they are, controls too, as
    // bash's do.
    {"\t", "'\t'", nullptr},
    {"\n", "'\n'", nullptr},
    {"\033[2J", "'\033[2J'", nullptr},
    {"'\001", "''\\''\001'", nullptr},
    {"x\001'", "'x\001'\\'''", nullptr},
    {"a b\001", "'a b\001'", nullptr},
    {"\\\001", "'\\\001'", nullptr},
    {"a b\302\233", "'a b\302\233'", nullptr},
    {"caf\303\251 x", "'caf\303\251 x'", nullptr},
    // Metacharacters, and the places where ~ and # are none.
    {"a\\b", "'a\\b'", nullptr},
    {"$x", "'$x'", nullptr},
    {"~", "'~'", nullptr},
    {"a~", "a~", nullptr},
    {"=~", "'=~'", nullptr},
    {"a:~", "'a:~'", nullptr},
    {"#a", "'#a'", nullptr},
    {"a#", "a#", nullptr},
    {"*", "'*'", nullptr},
    {"?", "'?'", nullptr},
    {"!", "'!'", nullptr},
    {"{", "'{'", nullptr},
    {"}", "'}'", nullptr},
    {"[", "'['", nullptr},
    {"]", "']'", nullptr},
    {"^", "'^'", nullptr},
    {"`", "'`'", nullptr},
    {"&", "'&'", nullptr},
    {";", "';'", nullptr},
    {"|", "'|'", nullptr},
    {"<", "'<'", nullptr},
    {">", "'>'", nullptr},
    {"(", "'('", nullptr},
    {")", "')'", nullptr},
    {"%,@=+-.", "%,@=+-.", nullptr},
    {"-n", "-n", nullptr},
};

const char *const kLocales[] = {"C", "C.UTF-8"};

// The word as both shells read it back: in single quotes, in double quotes when it holds a
// single quote, and from the environment when it holds a line end, which ends a line of tindle.
std::string quoted(size_t i)
{
    const std::string word = kRows[i].word;
    if (word.find('\n') != std::string::npos)
        return "\"$W" + std::to_string(i) + "\"";
    if (word.find('\'') != std::string::npos)
        return "\"" + word + "\"";
    return "'" + word + "'";
}

// One command a word.
std::string script()
{
    std::string s;
    for (size_t i = 0; i < std::size(kRows); i++)
        s += "true " + quoted(i) + "\n";
    return s;
}

e2e::Options options(const std::string &locale, const std::string &binary)
{
    e2e::Options opt;
    opt.binary = binary;
    opt.args = {"-x"};
    opt.env.push_back("LC_ALL=" + locale);
    for (size_t i = 0; i < std::size(kRows); i++)
        opt.env.push_back("W" + std::to_string(i) + "=" + kRows[i].word);
    return opt;
}

std::string expected(const Row &row, const std::string &locale)
{
    const bool utf8 = locale != "C" && row.in_utf8 != nullptr;
    return std::string("+ true ") + (utf8 ? row.in_utf8 : row.in_c) + "\n";
}

// The trace, word by word against the table: each word that differs is named. A word's trace
// ends where the next "+ " line starts.
void check_trace(const std::string &who, const std::string &trace, const std::string &locale)
{
    size_t at = 0;
    for (const Row &row : kRows) {
        const std::string want = expected(row, locale);
        if (trace.compare(at, want.size(), want) == 0) {
            at += want.size();
            continue;
        }
        const size_t next = trace.find("\n+ ", at);
        const size_t end = next == std::string::npos ? trace.size() : next + 1;
        ADD_FAILURE() << who << ", LC_ALL=" << locale << ": the word \"" << e2e::visible(row.word)
                      << "\" traced as \"" << e2e::visible(trace.substr(at, end - at))
                      << "\", expected \"" << e2e::visible(want) << "\"";
        at = end;
    }
    EXPECT_EQ(at, trace.size()) << who << ": more trace than words";
}

std::string bash_path()
{
    const char *path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t from = 0; from <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, colon - from) + "/bash";
        if (colon > from && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = colon + 1;
    }
    return "";
}

TEST(Trace, QuotesEveryWordAsBashDoes)
{
    for (const char *locale : kLocales) {
        const std::unique_ptr<e2e::Run> run = e2e::run(script(), options(locale, ""));
        EXPECT_EQ(run->r.status, 0);
        check_trace("tindle", run->r.err, locale);
    }
}

// bash itself is never run under valgrind: the twin would repeat this test.
const e2e::Labelled kBashAlone("Trace.TheTableIsBashs", {"no-valgrind"}, "runs bash alone");

// The table against the bash of this machine; a bash that quotes otherwise fails here, not in
// tindle's own test above.
TEST(Trace, TheTableIsBashs)
{
    const std::string bash = bash_path();
    if (bash.empty())
        GTEST_SKIP() << "no bash on PATH to check the table against";
    for (const char *locale : kLocales) {
        const std::unique_ptr<e2e::Run> run = e2e::run(script(), options(locale, bash));
        EXPECT_EQ(run->r.status, 0);
        check_trace(bash, run->r.err, locale);
    }
}

} // namespace
