/*
 * Checks the string, memory, character, output and list functions of liboxx against literal
 * tables, small models and the standard library. Most tests walk a table of rows and open a
 * SCOPED_TRACE per row, so a failure names its input. Heap strings mostly go through take, which
 * frees them and keeps null apart from the empty string. Release tests read ox_heap_in_use before
 * and after a call, so whatever must not count is allocated before the first reading or freed
 * before the second. The output tests see bytes and write counts through ox_capture or a real
 * pipe, and the list tests share g_deleted, which has to be cleared before each use.
 */
#include "liboxx/liboxx.h"
#include "ox_capture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Quotes the text so that null and "" look different in a trace. The null test comes first because
// std::string cannot be built from a null pointer.
std::string show(const char *s)
{
    return s ? '"' + std::string(s) + '"' : std::string("null");
}

// Takes ownership of a heap string and turns it into a value to compare.
std::optional<std::string> take(char *s)
{
    // Null becomes nullopt, not "", which lets a table row tell a refused call from an empty
    // result.
    if (!s)
        return std::nullopt;
    std::string v(s);
    // The text is copied before the block goes. The argument must be a whole malloc block, and the
    // caller's pointer is dead after this.
    free(s);
    return v;
}

TEST(OxCharClass, AsciiRangesOnly)
{
    struct Row {
        int c;
        int digit;
        int alnum;
    };
    // Each range is tested at both ends and just outside: '/' and ':' enclose the digits, '@' and
    // '[' the capitals, '`' and '{' the small letters. 0xE9 (233) and -23 are the same byte read
    // as unsigned and as signed char, since 233 - 256 = -23; neither may count as a letter.
    const Row rows[] = {
        {'0', 1, 1}, {'9', 1, 1}, {'/', 0, 0}, {':', 0, 0},  {'a', 0, 1},
        {'z', 0, 1}, {'A', 0, 1}, {'Z', 0, 1}, {'`', 0, 0},  {'{', 0, 0},
        {'@', 0, 0}, {'[', 0, 0}, {0, 0, 0},   {0xE9, 0, 0}, {-23, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE("c=" + std::to_string(r.c));
        // Exactly 1 or 0 is expected here, not just nonzero, unlike the ox_isspace test below.
        EXPECT_EQ(ox_isdigit(r.c), r.digit);
        EXPECT_EQ(ox_isalnum(r.c), r.alnum);
    }
}

TEST(OxString, Strlen)
{
    const struct {
        const char *s;
        size_t len;
    } rows[] = {{nullptr, 0}, {"", 0}, {"a", 1}, {"hello world", 11}, {"\xE9\xE9", 2}};
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s));
        EXPECT_EQ(ox_strlen(r.s), r.len);
    }
}

TEST(OxString, Strchr)
{
    // at: index of the expected find, -1 for none.
    const struct {
        const char *s;
        int c;
        // The terminator can be found too: searching "ab" for 0 gives index 2, and "" for 0 gives
        // index 0. In the last row 'b' + 256 is 354, which comes back to 98, 'b', once cut to a
        // char.
        long at;
    } rows[] = {
        {"a=b", '=', 1}, {"ab", 0, 2},       {"ab", 'z', -1},      {"", 'a', -1}, {"", 0, 0},
        {"aXa", 'a', 0}, {"x\xE9", 0xE9, 1}, {"ab", 'b' + 256, 1}, // c is taken as a char
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s) + " c=" + std::to_string(r.c));
        const char *got = ox_strchr(r.s, r.c);
        // Handled apart because r.s + -1 would be no valid pointer. Both branches compare
        // addresses, not text, so the first match has to be the one returned.
        if (r.at < 0)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_EQ(got, r.s + r.at);
    }
}

// The scans read a word at a time: at every start alignment, length and
// place of the byte sought, each stops at the first stop byte, never at one
// past the end, with the text at the very end of its block so that a read
// beyond it shows under the sanitizer and valgrind.
TEST(OxString, ScansStopAtTheFirstStopByteAtEveryAlignment)
{
    // No fill byte is '=' or zero, so the one '=' is the one placed at index at, and the one zero
    // is the terminator. Bytes with the high bit set and 0x01 are the values that word-wide tests
    // for a zero byte most easily misjudge.
    const unsigned char fill[] = {'a', 0xE9, 0x80, 0x01, 0x7F};
    for (size_t off = 0; off < 8; off++) {
        for (size_t len = 0; len <= 40; len++) {
            // Here -1 stands for a text without '='. The cast keeps the comparison signed: against
            // a size_t, -1 would turn into the largest value and the loop body would not run at
            // all.
            for (long at = -1; at < static_cast<long>(len); at++) {
                // malloc returns an aligned block, so off is how far the text starts from that
                // alignment. The size leaves nothing after the terminator: with off 3 and len 5
                // the block has 9 bytes and the terminator sits at index 8.
                char *block = static_cast<char *>(malloc(off + len + 1));
                ASSERT_NE(block, nullptr);
                char *s = block + off;
                for (size_t i = 0; i < len; i++)
                    s[i] = static_cast<char>(fill[(i + off) % sizeof(fill)]);
                s[len] = '\0';
                const char sought = '=';
                if (at >= 0)
                    s[at] = sought;
                SCOPED_TRACE("offset " + std::to_string(off) + ", length " + std::to_string(len) +
                             ", '=' at " + std::to_string(at));
                EXPECT_EQ(ox_strlen(s), len);
                EXPECT_EQ(ox_strchr(s, sought), at >= 0 ? s + at : nullptr);
                // The place of 0xE9 is looked up afterwards because '=' may have replaced it. With
                // off 0, len 6 and at 1, the 0xE9 at index 1 is gone and the next would be at
                // index 6, past the text, so null is expected.
                const size_t high = std::string(s).find('\xE9');
                EXPECT_EQ(ox_strchr(s, 0xE9), high != std::string::npos ? s + high : nullptr);
                EXPECT_EQ(ox_strchr(s, '\0'), s + len);
                EXPECT_EQ(ox_memchr(s, sought, len), at >= 0 ? s + at : nullptr);
                // The end counts for memchr like any other byte, and none
                // past n is looked at.
                EXPECT_EQ(ox_memchr(s, '\0', len + 1), s + len);
                // With the terminator left out of the range there is no zero byte to find; a
                // result here would mean that byte n had been looked at. This includes len 0.
                EXPECT_EQ(ox_memchr(s, '\0', len), nullptr);
                free(block);
            }
        }
    }
}

// The exact difference of the first unequal bytes is expected, not just its sign, with bytes taken
// as signed. A shorter string meets its terminator as 0: "ab" against "a" gives 98 - 0 = 98, and
// "a\x80" against "a" gives -128 - 0 = -128.
TEST(OxString, StrcmpReadsSignedBytes)
{
    const struct {
        const char *s1;
        const char *s2;
        int want;
    } rows[] = {
        {"a", "\xE9", 120}, // 97 - (-23)
        {"\xE9", "a", -120}, {"ab", "a", 98}, {"a", "ab", -98},     {"abc", "abc", 0},
        {"", "", 0},         {"", "a", -97},  {"a\x80", "a", -128}, {"abd", "abc", 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s1) + " vs " + show(r.s2));
        EXPECT_EQ(ox_strcmp(r.s1, r.s2), r.want);
    }
}

// The pair that gives 120 in the test above gives -136 here, because 0xE9 now counts as 233. The
// two functions therefore cannot share one comparison of bytes. The count ends the comparison
// early ("abc" and "abd" are equal for n 2), n 0 makes any pair equal, and a terminator ends it
// before n: "ab" against "abc" with n 5 gives 0 - 99.
TEST(OxString, StrncmpReadsUnsignedBytes)
{
    const struct {
        const char *s1;
        const char *s2;
        size_t n;
        int want;
    } rows[] = {
        {"a", "\xE9", 1, -136}, // 97 - 233
        {"abc", "abd", 2, 0},   {"abc", "abd", 3, -1},  {"x", "y", 0, 0}, {"x", "y", 1, -1},
        {"ab", "abc", 5, -99},  {"abc", "abc", 100, 0}, {"", "", 1, 0},   {"abc", "xbc", 1, -23},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s1) + " vs " + show(r.s2) + " n=" + std::to_string(r.n));
        EXPECT_EQ(ox_strncmp(r.s1, r.s2, r.n), r.want);
    }
}

// The whole of little has to lie in the first len bytes of big: "cd" in "abcdef" ends at byte 4,
// so len 4 finds it and len 3 does not. An empty little is found at 0 even for len 0. "ababc"
// needs a fresh start after the partial match at 0, and SIZE_MAX checks that adding an offset to
// len does not wrap.
TEST(OxString, Strnstr)
{
    const struct {
        const char *big;
        const char *little;
        size_t len;
        long at; // -1 for none
    } rows[] = {
        {"abcdef", "cd", 4, 2},  {"abcdef", "cd", 3, -1},
        {"abc", "", 0, 0},       {"", "", 5, 0},
        {"abc", "abcd", 10, -1}, {"aab", "ab", 3, 1},
        {"abc", "c", 100, 2},    {"abc", "a", 0, -1},
        {"ababc", "abc", 5, 2},  {"abc", "bc", SIZE_MAX, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.big) + " " + show(r.little) + " len=" + std::to_string(r.len));
        const char *got = ox_strnstr(r.big, r.little, r.len);
        if (r.at < 0)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_EQ(got, r.big + r.at);
    }
}

// Values past the int range are expected to wrap modulo 2^32: 2147483648 is 2^31 and becomes
// INT_MIN, 4294967297 is 2^32 + 1 and becomes 1. Leading white space and then a single sign are
// skipped; a second sign or a blank after the sign leaves no digits, so the result is 0.
TEST(OxString, AtoiWrapsWithoutGuard)
{
    const struct {
        const char *s;
        int want;
    } rows[] = {
        {"  \t-73abc", -73},
        {"+-1", 0},
        {"2147483648", INT_MIN},
        {"-2147483648", INT_MIN},
        {"2147483647", INT_MAX},
        {"4294967297", 1},
        {"\n\v\f\r 42", 42},
        {"", 0},
        {" + 5", 0},
        {"--5", 0},
        {"12 3", 12},
        {"+7", 7},
        {"abc", 0},
        {"-0", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s));
        EXPECT_EQ(ox_atoi(r.s), r.want);
    }
}

TEST(OxMemory, MemsetAndBzeroTouchOnlyTheirBytes)
{
    char buf[6] = {'1', '2', '3', '4', '5', '6'};

    // 'A' + 256 must be cut to the byte 'A', and the returned pointer is the one passed in, not
    // the start of buf.
    EXPECT_EQ(ox_memset(buf + 1, 'A' + 256, 3), buf + 1);
    EXPECT_EQ(std::string(buf, 6), "1AAA56");
    ox_bzero(buf + 2, 2);
    // The literal is split in two because "\056" in one piece would be read as a single octal
    // escape. The explicit length 6 is needed as well, since the text holds zero bytes and buf has
    // no terminator.
    EXPECT_EQ(std::string(buf, 6), std::string("1A\0\0"
                                               "56",
                                               6));
    // A length of zero must leave even the first byte as it was.
    ox_memset(buf, 'z', 0);
    EXPECT_EQ(buf[0], '1');
}

// The copy moves words: every length around the word and block sizes, from
// and to every alignment, must land whole, byte for byte, and touch nothing
// beside it.
TEST(OxMemory, MemcpyCopiesEveryLengthAtEveryAlignment)
{
    std::vector<unsigned char> src(128);
    // An odd factor makes all 128 bytes differ, so a byte taken from the wrong place shows. The
    // filler 0xEE would first turn up at index 103, while the highest index read is 7 + 79 = 86,
    // so a copied byte cannot pass for filler.
    for (size_t i = 0; i < src.size(); i++)
        src[i] = static_cast<unsigned char>(i * 37 + 11);
    for (size_t from = 0; from < 8; from++) {
        for (size_t to = 0; to < 8; to++) {
            for (size_t n = 0; n <= 80; n++) {
                // The copy ends at 7 + 80 = 87 at most, which leaves at least 13 filler bytes
                // behind it, and to of them in front, to catch a write outside the range.
                std::vector<unsigned char> dst(100, 0xEE);
                SCOPED_TRACE(std::to_string(n) + " bytes from +" + std::to_string(from) + " to +" +
                             std::to_string(to));
                EXPECT_EQ(ox_memcpy(dst.data() + to, src.data() + from, n), dst.data() + to);
                std::vector<unsigned char> want(100, 0xEE);
                std::copy_n(src.begin() + static_cast<long>(from), n,
                            want.begin() + static_cast<long>(to));
                // The whole buffer is compared, so the untouched bytes count as well. ASSERT stops
                // at the first mismatch instead of reporting thousands of combinations.
                ASSERT_EQ(dst, want);
            }
        }
    }
}

// The shifts of a line move within one buffer: every overlap, either way, at every distance
// around the word size, must come out as std::memmove's.
TEST(OxMemory, MemmoveMatchesTheStandardOneForEveryOverlap)
{
    for (size_t from = 0; from < 24; from++) {
        for (size_t to = 0; to < 24; to++) {
            // The bound keeps both ranges inside the 64 bytes. With from 0, to 8 and n 16, a plain
            // forward copy would overwrite bytes 8 to 15 before reading them; with from and to
            // swapped, a backward copy would do the like.
            for (size_t n = 0; n + std::max(from, to) <= 64; n++) {
                std::vector<unsigned char> got(64);
                for (size_t i = 0; i < got.size(); i++)
                    got[i] = static_cast<unsigned char>(i * 29 + 3);
                // Copied before the call, so both moves start from the same bytes.
                std::vector<unsigned char> want = got;
                SCOPED_TRACE(std::to_string(n) + " bytes from +" + std::to_string(from) + " to +" +
                             std::to_string(to));
                EXPECT_EQ(ox_memmove(got.data() + to, got.data() + from, n), got.data() + to);
                std::memmove(want.data() + to, want.data() + from, n);
                ASSERT_EQ(got, want);
            }
        }
    }
}

// A zero byte does not end the comparison: "a\0x" and "a\0y" differ at the third byte. 0xe9 counts
// as 233 and so comes after 'a'.
TEST(OxMemory, MemcmpReadsUnsignedBytesUpToN)
{
    const struct {
        const char *a;
        const char *b;
        size_t n;
        int sign;
    } rows[] = {
        {"abc", "abd", 3, -1}, {"abc", "abd", 2, 0},    {"x", "y", 0, 0},       {"b", "a", 1, 1},
        {"\xe9", "a", 1, 1},   {"a\0x", "a\0y", 3, -1}, {"same", "same", 4, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b + " n=" + std::to_string(r.n));
        const int got = ox_memcmp(r.a, r.b, r.n);
        // Reduces the result to -1, 0 or 1, because just the sign is relied on here, not the size
        // of the difference.
        EXPECT_EQ((got > 0) - (got < 0), r.sign);
    }
}

TEST(OxString, StrnlenStopsAtTheTerminatorOrN)
{
    const struct {
        const char *s;
        size_t n;
        size_t len;
    } rows[] = {{"", 5, 0}, {"abc", 0, 0}, {"abc", 2, 2}, {"abc", 3, 3}, {"abc", 10, 3}};
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s) + " n=" + std::to_string(r.n));
        EXPECT_EQ(ox_strnlen(r.s, r.n), r.len);
    }
}

// The digits of the numbers that the shell reads (exit's argument, the history's size): the
// value up to a limit, one more past it however many digits follow, and where they end.
TEST(OxString, DigitsStopAtTheFirstNonDigitAndPastTheLimit)
{
    // Past the limit the value stays at limit + 1 while the digits are still consumed: 29 nines
    // with limit 2147483647 give 2147483648 and an end 29 characters on. A caller can thus tell
    // "too large" from any valid value without overflow. Leading zeros count as digits ("007" is 7
    // with three digits), and a sign is not accepted.
    const struct {
        const char *s;
        unsigned long long limit;
        unsigned long long value;
        size_t digits;
    } rows[] = {
        {"", 10, 0, 0},
        {"x1", 10, 0, 0},
        {"007", 10, 7, 3},
        {"10", 10, 10, 2},
        {"11", 10, 11, 2},
        {"12abc", 100, 12, 2},
        {"2147483647", 2147483647, 2147483647, 10},
        {"2147483648", 2147483647, 2147483648, 10},
        {"99999999999999999999999999999", 2147483647, 2147483648, 29},
        {"-1", 10, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s) + " limit " + std::to_string(r.limit));
        // The end has to be set even when no digit is found, since the distance from r.s is then
        // expected to be 0.
        const char *end = nullptr;
        EXPECT_EQ(ox_digits(r.s, r.limit, &end), r.value);
        EXPECT_EQ(static_cast<size_t>(end - r.s), r.digits);
    }
}

// The blanks that numbers and echo skip: the C locale's white space, no more.
TEST(OxCharClass, IsspaceIsTheCLocalesWhiteSpace)
{
    // The range covers a byte passed as signed char and as unsigned char, so values such as -96
    // and 160 must both be refused.
    for (int c = -128; c < 256; c++) {
        SCOPED_TRACE("c=" + std::to_string(c));
        const bool want = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        EXPECT_EQ(ox_isspace(c) != 0, want);
    }
}

// Growing keeps what was in use, through every doubling a long line takes.
TEST(OxMemory, ReserveKeepsTheBytesInUse)
{
    char *buf = nullptr;
    size_t cap = 0;
    size_t len = 0;
    std::string want;
    // The first call starts from a null buffer with capacity 0. The sizes include both sides of
    // 128 as well as large jumps.
    for (size_t need : {1, 127, 129, 1000, 70000, 1 << 20}) {
        ASSERT_EQ(ox_reserve(&buf, len, &cap, need), 0);
        ASSERT_GE(cap, need);
        // Filling up to need gives the next growth that many bytes to preserve. The pattern
        // repeats every 23 bytes, so a block misplaced by a power of two does not match by chance.
        for (; len < need; len++) {
            buf[len] = static_cast<char>('a' + len % 23);
            want.push_back(buf[len]);
        }
        ASSERT_EQ(std::string(buf, len), want);
    }
    free(buf);
}

TEST(OxMemory, CallocRefusesOverflowingProducts)
{
    const struct {
        size_t nmemb;
        size_t size;
    } rows[] = {
        {size_t{1} << 32, size_t{1} << 32},
        {SIZE_MAX, 2},
        {2, SIZE_MAX},
        {(SIZE_MAX / 3) + 1, 3},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.nmemb) + " * " + std::to_string(r.size));
        EXPECT_EQ(ox_calloc(r.nmemb, r.size), nullptr);
    }
}

TEST(OxMemory, CallocZeroFills)
{
    // A dirty block of the same size is freed first so that it is likely reused.
    char *dirty = static_cast<char *>(malloc(kOxBigBlock));
    ASSERT_NE(dirty, nullptr);
    ox_memset(dirty, 0xAA, kOxBigBlock);
    free(dirty);

    // The loop below reads kOxBigBlock bytes, so that constant has to stay a multiple of 8;
    // otherwise the division would make the block shorter than what is read.
    unsigned char *p = static_cast<unsigned char *>(ox_calloc(kOxBigBlock / 8, 8));
    ASSERT_NE(p, nullptr);
    // Counting first gives one failure with a total instead of one for every byte.
    size_t nonzero = 0;
    for (size_t i = 0; i < kOxBigBlock; i++)
        nonzero += p[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    free(p);

    // A request of zero bytes still reaches malloc, which hands out a block.
    void *empty = ox_calloc(0, 8);
    EXPECT_NE(empty, nullptr);
    free(empty);
}

TEST(OxString, Strdup)
{
    const char *rows[] = {"", "abc", "\xE9x", "with space"};
    for (const char *s : rows) {
        SCOPED_TRACE(show(s));
        char *d = ox_strdup(s);
        ASSERT_NE(d, nullptr);
        // This compares addresses: the copy must be a block of its own. It has to come before
        // take, which frees d.
        EXPECT_NE(d, s);
        EXPECT_EQ(take(d), std::string(s));
    }
}

// An empty source gives null whatever n is, while n 0 on a text that is not empty gives "". The
// optional in the rows keeps these two cases apart.
TEST(OxString, StrndupOfEmptyIsNull)
{
    const struct {
        const char *src;
        size_t n;
        std::optional<std::string> want;
    } rows[] = {
        {"", 0, std::nullopt}, {"", 5, std::nullopt}, {"abc", 0, ""}, {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},  {"abc", 3, "abc"},     {"a", 1, "a"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.src) + " n=" + std::to_string(r.n));
        EXPECT_EQ(take(ox_strndup(r.src, r.n)), r.want);
    }
}

// A start at or past the end gives an empty string, not null; null is kept for a null source. A
// len beyond the rest is cut to what remains: "hello" from 2 with 100 gives "llo". SIZE_MAX and
// UINT_MAX check that start and len are not added in a way that wraps.
TEST(OxString, Substr)
{
    const struct {
        const char *s;
        unsigned int start;
        size_t len;
        std::optional<std::string> want;
    } rows[] = {
        {nullptr, 0, 5, std::nullopt},
        {"hello", 1, 3, "ell"},
        {"hello", 5, 3, ""},
        {"hello", 10, 3, ""},
        {"hello", 2, 100, "llo"},
        {"hello", 0, 0, ""},
        {"", 0, 4, ""},
        {"hello", 0, SIZE_MAX, "hello"},
        {"hello", UINT_MAX, 2, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s) + " start=" + std::to_string(r.start) +
                     " len=" + std::to_string(r.len));
        EXPECT_EQ(take(ox_substr(r.s, r.start, r.len)), r.want);
    }
}

// Literals are passed in, so this join must leave its operands alone, unlike ox_strfjoin below.
TEST(OxString, StrjoinNeedsBothOperands)
{
    const struct {
        const char *s1;
        const char *s2;
        std::optional<std::string> want;
    } rows[] = {
        {nullptr, "a", std::nullopt},
        {"a", nullptr, std::nullopt},
        {nullptr, nullptr, std::nullopt},
        {"", "", ""},
        {"ab", "cd", "abcd"},
        {"", "x", "x"},
        {"x", "", "x"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s1) + " + " + show(r.s2));
        EXPECT_EQ(take(ox_strjoin(r.s1, r.s2)), r.want);
    }
}

TEST(OxString, StrfjoinTakesNullAsEmpty)
{
    const struct {
        const char *s1;
        const char *s2;
        std::string want;
    } rows[] = {
        {nullptr, nullptr, ""}, {"a", "b", "ab"}, {nullptr, "b", "b"},
        {"a", nullptr, "a"},    {"", "", ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s1) + " + " + show(r.s2));
        // The operands must be heap copies because ox_strfjoin frees them; a literal from the
        // table cannot be passed directly.
        char *s1 = r.s1 ? ox_strdup(r.s1) : nullptr;
        char *s2 = r.s2 ? ox_strdup(r.s2) : nullptr;
        EXPECT_EQ(take(ox_strfjoin(s1, s2)), r.want);
    }
}

TEST(OxString, StrfjoinReleasesBothOperands)
{
    const std::string half(kOxBigBlock, 'x');
    // Read after half is built, so that its storage is in both readings and cancels out. An
    // operand left unreleased would then raise the second reading by about kOxBigBlock.
    const size_t before = ox_heap_in_use();

    char *s1 = ox_strdup(half.c_str());
    char *s2 = ox_strdup(half.c_str());
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    char *joined = ox_strfjoin(s1, s2);
    ASSERT_NE(joined, nullptr);
    // The length is kept in a variable so that joined can be freed before the heap is read again.
    const size_t len = ox_strlen(joined);
    free(joined);

    EXPECT_EQ(len, 2 * kOxBigBlock);
    EXPECT_EQ(ox_heap_in_use(), before);
}

// The first argument is the number of strings that follow. A null in first, middle or last place
// makes the whole result null, not a shorter text.
TEST(OxString, Strmerger)
{
    EXPECT_EQ(take(ox_strmerger(3, "a", "=", "b")), "a=b");
    EXPECT_EQ(take(ox_strmerger(2, "ab", "")), "ab");
    EXPECT_EQ(take(ox_strmerger(4, "a", "b", "c", "d")), "abcd");
    EXPECT_EQ(take(ox_strmerger(3, "a", static_cast<const char *>(nullptr), "b")), std::nullopt);
    EXPECT_EQ(take(ox_strmerger(3, "a", "b", static_cast<const char *>(nullptr))), std::nullopt);
    EXPECT_EQ(take(ox_strmerger(2, static_cast<const char *>(nullptr), "b")), std::nullopt);
}

TEST(OxString, StrmergerReleasesIntermediatesNotOperands)
{
    const std::string part(kOxBigBlock, 'y');
    const char *p = part.c_str();
    const size_t before = ox_heap_in_use();

    // The same pointer is passed four times and belongs to part, so freeing an operand would
    // corrupt the std::string.
    char *merged = ox_strmerger(4, p, p, p, p);
    ASSERT_NE(merged, nullptr);
    const size_t len = ox_strlen(merged);
    free(merged);
    // The null comes last, after three strings that may already have been joined; that partial
    // result must be released before null is returned.
    char *failed = ox_strmerger(4, p, p, p, static_cast<const char *>(nullptr));

    EXPECT_EQ(len, 4 * kOxBigBlock);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(ox_heap_in_use(), before);
    EXPECT_EQ(part, std::string(kOxBigBlock, 'y'));
}

// INT_MIN is the edge case: its magnitude, 2147483648, does not fit in an int, so negating it
// first would overflow. The values ending in zeros check that such digits are not dropped.
TEST(OxString, ItoaWholeIntRange)
{
    const struct {
        int n;
        const char *want;
    } rows[] = {
        {0, "0"},
        {120, "120"},
        {-1, "-1"},
        {7, "7"},
        {10, "10"},
        {-10, "-10"},
        {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
        {-2147483647, "-2147483647"},
        {1000000000, "1000000000"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(take(ox_itoa(r.n)), std::string(r.want));
    }
}

// Leading, trailing and repeated separators add no entry: "a:b::c" gives three strings. A text
// without any segment still gives a table, with null as its first entry; a null table is expected
// for a null source.
TEST(OxString, SplitDropsEmptySegments)
{
    const struct {
        const char *s;
        char c;
        std::vector<std::string> want;
    } rows[] = {
        {"  a  b ", ' ', {"a", "b"}},
        {"", ':', {}},
        {":::", ':', {}},
        {"a:b::c", ':', {"a", "b", "c"}},
        {"abc", ':', {"abc"}},
        {":a", ':', {"a"}},
        {"a b", ':', {"a b"}},
        {"/usr/bin:/bin:", ':', {"/usr/bin", "/bin"}},
        {"x", 'x', {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.s) + " at '" + std::string(1, r.c) + "'");
        char **tab = ox_split(r.s, r.c);
        ASSERT_NE(tab, nullptr);
        // The segments are copied out before the table is freed, so the comparison does not touch
        // released memory.
        std::vector<std::string> got;
        for (size_t i = 0; tab[i]; i++)
            got.emplace_back(tab[i]);
        ox_freer_tab(tab);
        EXPECT_EQ(got, r.want);
    }
    EXPECT_EQ(ox_split(nullptr, ':'), nullptr);
}

TEST(OxMemory, CancelReleasesTheGivenEntriesAndTable)
{
    // A null table must be accepted even with a nonzero length, without looking at its entries.
    EXPECT_EQ(ox_cancel(nullptr, 3), nullptr);

    const size_t before = ox_heap_in_use();
    // A big table too, so that its own release shows.
    void **tab = static_cast<void **>(malloc(kOxBigBlock));
    ASSERT_NE(tab, nullptr);
    for (size_t i = 0; i < 3; i++)
        tab[i] = malloc(kOxBigBlock);
    void *kept = malloc(kOxBigBlock);
    tab[3] = kept; // beyond len: the caller still owns it

    // Releases entries 0 to 2 and the table. Returning null lets a caller clean up and report
    // failure in one statement.
    EXPECT_EQ(ox_cancel(tab, 3), nullptr);
    // This would be a double free if ox_cancel had gone past len.
    free(kept);
    EXPECT_EQ(ox_heap_in_use(), before);
}

TEST(OxMemory, FreersReleaseEveryTable)
{
    ox_freer_tab(nullptr);
    ox_freer_tab_ultimate(1, static_cast<char **>(nullptr));

    // Segments and tables both above the allocator's small-block cache.
    std::string text;
    // Gives 200 segments of 1100 bytes each, built before the heap is first read.
    for (int i = 0; i < 200; i++)
        text += std::string(1100, 'w') + ":";
    const size_t before = ox_heap_in_use();

    char **a = ox_split(text.c_str(), ':');
    char **b = ox_split(text.c_str(), ':');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The count, not a null, ends the argument list: the null between a and b is skipped, and b
    // must still be released.
    ox_freer_tab_ultimate(3, a, static_cast<char **>(nullptr), b);
    void *p = malloc(kOxBigBlock);
    void *q = malloc(kOxBigBlock);
    ox_freer_ultimate(2, p, q);

    EXPECT_EQ(ox_heap_in_use(), before);
}

// The terminator is not counted as part of the text: looking for 0 gives 0, where ox_strchr above
// finds it.
TEST(OxString, IsIn)
{
    const struct {
        const char *str;
        char c;
        int want;
    } rows[] = {{"abc", 0, 0}, {"abc", 'b', 1}, {"abc", 'z', 0}, {"", 'a', 0}, {"", 0, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(show(r.str) + " c=" + std::to_string(r.c));
        EXPECT_EQ(ox_is_in(r.str, r.c), r.want);
    }
}

// The UTF-8 decoder against a plain model (leading ones give the length, then the code point
// must need that length, be no surrogate and stay within U+10FFFF), for every lead byte and
// second byte, with continuation bytes and their edges after.
TEST(OxString, Utf8CharAgainstAModel)
{
    // Returns the number of bytes in the first character, or 0 both for an invalid sequence and at
    // the end of the text. For E2 82 AC the lead has three ones, the mask 0xff >> 4 leaves 2, and
    // the two steps give 0x82 and then 0x20AC, with length 3.
    const auto model = [](const unsigned char *b, unsigned *code) -> size_t {
        if (b[0] < 0x80) {
            *code = b[0];
            return b[0] != 0;
        }
        size_t len = 0;
        while (len < 8 && (b[0] & (0x80 >> len)) != 0)
            len++;
        // A length of 1 is a continuation byte without a lead, and 5 or more ones start no valid
        // sequence.
        if (len < 2 || len > 4)
            return 0;
        unsigned c = b[0] & (0xffU >> (len + 1));
        for (size_t i = 1; i < len; i++) {
            // A terminator fails this test too, so the model stops there and does not read beyond
            // the text.
            if ((b[i] & 0xc0) != 0x80)
                return 0;
            c = (c << 6) | (b[i] & 0x3f);
        }
        // Smallest code point that needs each length, indexed by len. It refuses overlong forms:
        // C0 80 decodes to 0, which is below 0x80.
        const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[len] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            return 0;
        *code = c;
        return len;
    };
    // Values on both sides of the continuation range (0x7f and 0x80, 0xbf and 0xc0), with the
    // split at 0x9f and 0xa0 inside it. Used for the third and fourth bytes, they keep the run at
    // about 5.3 million sequences.
    const unsigned char tails[] = {0x00, 0x41, 0x7f, 0x80, 0x9f, 0xa0, 0xbf, 0xc0, 0xff};
    size_t valid = 0;
    for (unsigned b0 = 1; b0 < 256; b0++)
        for (unsigned b1 = 0; b1 < 256; b1++)
            for (const unsigned char b2 : tails)
                for (const unsigned char b3 : tails) {
                    const unsigned char s[] = {static_cast<unsigned char>(b0),
                                               static_cast<unsigned char>(b1), b2, b3, 0};
                    unsigned want_code = 0, got_code = 0;
                    const size_t want = model(s, &want_code);
                    const size_t got = ox_utf8_char(reinterpret_cast<const char *>(s), &got_code);
                    ASSERT_EQ(got, want) << std::hex << b0 << " " << b1 << " " << unsigned(b2)
                                         << " " << unsigned(b3);
                    // For a refused sequence the stored code is left out of the comparison; the
                    // test promises nothing about it.
                    if (want != 0) {
                        ASSERT_EQ(got_code, want_code);
                    }
                    // Counts sequences of two bytes or more, so the check after the loops fails if
                    // the model and the decoder agree merely by refusing everything.
                    valid += want > 1;
                }
    EXPECT_GT(valid, 0U);
    unsigned code = 1;
    EXPECT_EQ(ox_utf8_char("", &code), 0U);
}

// An empty text passes whatever the set, even an empty one, because no character breaks the rule.
// A text that is not empty fails against an empty set.
TEST(OxString, ContainOnly)
{
    const struct {
        const char *str;
        const char *set;
        int want;
    } sets[] = {
        {"", "<>", 1}, {"<<>", "|<>", 1}, {"<a", "<>", 0},
        {"a", "", 0},  {"", "", 1},       {"a<", "<>", 0},
    };
    for (const auto &r : sets) {
        SCOPED_TRACE(show(r.str) + " in " + show(r.set));
        EXPECT_EQ(ox_contain_only_str(r.str, r.set), r.want);
    }
    const struct {
        const char *str;
        char c;
        int want;
    } chars[] = {{"", 'a', 1}, {"aaa", 'a', 1}, {"aab", 'a', 0}, {"baa", 'a', 0}, {"a", 0, 0}};
    for (const auto &r : chars) {
        SCOPED_TRACE(show(r.str) + " only c=" + std::to_string(r.c));
        EXPECT_EQ(ox_contain_only(r.str, r.c), r.want);
    }
}

// One write per call: a short text goes out whole in one.
TEST(OxOutput, OneWritePerCall)
{
    const struct {
        const char *label;
        std::function<void(int)> call;
        std::string bytes;
    } rows[] = {
        {"putchar 'x'", [](int fd) { ox_putchar_fd('x', fd); }, "x"},
        {"putchar 0", [](int fd) { ox_putchar_fd('\0', fd); }, std::string(1, '\0')},
        {"putstr abc", [](int fd) { ox_putstr_fd("abc", fd); }, "abc"},
        {"putstr empty", [](int fd) { ox_putstr_fd("", fd); }, ""},
        {"putstr null", [](int fd) { ox_putstr_fd(nullptr, fd); }, ""},
        {"putendl hi", [](int fd) { ox_putendl_fd("hi", fd); }, "hi\n"},
        {"putendl empty", [](int fd) { ox_putendl_fd("", fd); }, "\n"},
        {"putendl null", [](int fd) { ox_putendl_fd(nullptr, fd); }, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.label);
        const OxWritten w = ox_capture([&r](int fd) {
            r.call(fd);
            return 0;
        });
        EXPECT_EQ(w.bytes, r.bytes);
        // Where nothing is to be output, no write may happen at all. ox_putendl_fd on null is such
        // a case and leaves out the newline too, whereas on "" it writes "\n".
        EXPECT_EQ(w.writes, r.bytes.empty() ? 0 : 1);
    }
}

// Long texts cross the buffer's edge: no byte is lost or doubled, and a piece as large as
// the buffer is not cut up.
TEST(OxOutput, LongTextsArriveWhole)
{
    // The newline of ox_putendl_fd moves the edge by one: a text of kOxOutSize - 1 bytes fills the
    // buffer exactly with it, one of kOxOutSize goes one over.
    for (const size_t n : {kOxOutSize - 2, kOxOutSize - 1, kOxOutSize, kOxOutSize + 1,
                           3 * kOxOutSize + 7, size_t{100000}}) {
        SCOPED_TRACE(std::to_string(n) + " bytes");
        std::string text;
        for (size_t i = 0; i < n; i++)
            text += static_cast<char>('a' + i % 26);
        const OxWritten str = ox_capture([&](int fd) {
            ox_putstr_fd(text.c_str(), fd);
            return 0;
        });
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 100000 bytes.
        EXPECT_TRUE(str.bytes == text);
        EXPECT_EQ(str.writes, 1);
        const OxWritten endl = ox_capture([&](int fd) {
            ox_putendl_fd(text.c_str(), fd);
            return 0;
        });
        EXPECT_TRUE(endl.bytes == text + "\n");
        // The newline may need a write of its own when it does not fit beside the text.
        EXPECT_LE(endl.writes, 2);
    }
}

// A write cut short or interrupted by a signal is taken up again where it stopped.
TEST(OxOutput, ShortAndInterruptedWritesAreTakenUpAgain)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    struct sigaction act = {};
    // An empty handler rather than SIG_IGN, because an ignored signal would not interrupt a write.
    // It has to be in place before the timer starts, as SIGALRM ends the process by default.
    act.sa_handler = [](int) {};
    struct sigaction old = {};
    // No SA_RESTART: an interrupted write returns what it did, or EINTR.
    sigaction(SIGALRM, &act, &old);
    // 4 MiB is far more than a pipe normally holds, so the writer has to block. The values run
    // from 1 to 251: no zero byte can end the string early, and a period of 251 does not line up
    // with power-of-two pieces, so a lost or repeated piece shows.
    const std::string text = [] {
        std::string t;
        for (size_t i = 0; i < (4u << 20); i++)
            t += static_cast<char>(1 + i * 7 % 251);
        return t;
    }();
    std::string got;
    // The reader must run before the write starts, or the writer would fill the pipe and wait for
    // good.
    std::thread reader([&] {
        // The timer's signal is for the writer.
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        // With SIGALRM blocked here, the process-wide timer signal is left to threads that accept
        // it, such as the writer. One that comes before the mask is set can still interrupt read,
        // hence the retry on EINTR.
        pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
        char buf[1000];
        for (;;) {
            const ssize_t n = read(ends[0], buf, sizeof buf);
            if (n == -1 && errno == EINTR)
                continue;
            // Zero means end of file, which comes once the write end is closed and the pipe is
            // drained.
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
            // Pauses about once every 64000 bytes, so that the pipe fills up and signals can hit a
            // write that is blocked halfway.
            if (got.size() % 64000 < 1000)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Both the first delay and the interval are 300 microseconds.
    itimerval every = {{0, 300}, {0, 300}};
    setitimer(ITIMER_REAL, &every, nullptr);
    ox_putstr_fd(text.c_str(), ends[1]);
    itimerval stop = {};
    // The timer is stopped before the old action is restored; the other way round, a late SIGALRM
    // could meet the default action and end the process.
    setitimer(ITIMER_REAL, &stop, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    // Closing the write end is what lets the reader finish, so it must come before join. The read
    // end stays open until the thread is done with it.
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(got.size(), text.size());
    EXPECT_TRUE(got == text) << "the bytes differ";
}

// Deleter that records which contents it was handed, then releases them.
std::vector<void *> g_deleted;
// The address is recorded for comparison and must not be followed afterwards, since the content is
// freed here.
void record_del(void *content)
{
    g_deleted.push_back(content);
    free(content);
}

// Makes a node on the heap that takes over both pointers, for list calls that release nodes. The
// caller owns it until it is handed to one of them.
t_list *new_node(void *content, t_list *next)
{
    t_list *node = static_cast<t_list *>(malloc(sizeof(t_list)));
    node->content = content;
    node->next = next;
    return node;
}

TEST(OxList, SizeCountsNodesWithoutContent)
{
    EXPECT_EQ(ox_lstsize(nullptr), 0);
    // Built from the tail so that each next points at a node that already exists. Of the three
    // nodes only a has content, yet the size must be 3.
    t_list c{nullptr, nullptr};
    t_list b{nullptr, &c};
    int x = 0;
    t_list a{&x, &b};
    EXPECT_EQ(ox_lstsize(&c), 1);
    EXPECT_EQ(ox_lstsize(&a), 3);
}

TEST(OxList, DeloneSkipsTheDeleterForNullContent)
{
    // The record is global, so entries from an earlier test would otherwise be compared as well.
    g_deleted.clear();
    void *content = malloc(8);
    ox_lstdelone(new_node(content, nullptr), record_del);
    ox_lstdelone(new_node(nullptr, nullptr), record_del);
    ox_lstdelone(nullptr, record_del);
    // Three calls, one entry: neither the node without content nor the null node may reach the
    // deleter.
    EXPECT_EQ(g_deleted, std::vector<void *>{content});

    // A node on the stack makes the point, as freeing it would be an error.
    t_list kept{nullptr, nullptr};
    ox_lstdelone(&kept, nullptr); // no deleter: the node is left alone
}

TEST(OxList, ClearReleasesEveryNodeAndNullsTheHead)
{
    g_deleted.clear();
    // Room is set aside so that record_del does not allocate while the list is being released.
    g_deleted.reserve(8);
    void *first = malloc(kOxBigBlock);
    void *second = malloc(kOxBigBlock);
    t_list *third = new_node(nullptr, nullptr);
    t_list *mid = new_node(second, third);
    t_list *head = new_node(first, mid);
    // Contents are expected in list order, head first. The third node has none and so leaves no
    // entry.
    const std::vector<void *> deleted{first, second};

    ox_lstclear(&head, record_del);

    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(g_deleted, deleted);
    // That the nodes themselves are released is checked where every block is
    // counted: AllocTracking.ListClearReleasesEveryNode.

    t_list *untouched = new_node(nullptr, nullptr);
    // Without a deleter the list must stay as it is, head included, which is why the test frees
    // the node itself.
    ox_lstclear(&untouched, nullptr);
    EXPECT_NE(untouched, nullptr);
    free(untouched);
    ox_lstclear(nullptr, record_del);
}

} // namespace
