/*
 * Checks the formatted output routines by running each call on a captured descriptor and comparing
 * three things: the bytes, the returned count and the number of writes. Most cases are table rows
 * handed to run_rows. Helpers that add to a t_ox_out go through via_out, which supplies the buffer
 * and flushes it, so they can share the same tables. The long-message test instead varies the size
 * around kOxOutSize to see where the text is divided into writes.
 */
#include "liboxx/liboxx.h"
#include "messages.h"
#include "ox_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

// One case: call receives the capturing descriptor and returns what the routine under test
// returned.
struct Row {
    const char *label;
    std::function<int(int)> call;
    // A std::string can hold a zero byte, which the "%c 0" row needs.
    std::string bytes;
    // The expected return value, not always the length of bytes: a refused number gives -1 even
    // when a '-' was already written.
    int count;
};

// Every row also proves that a short message goes out in one write().
void run_rows(const std::vector<Row> &rows)
{
    for (const Row &r : rows) {
        SCOPED_TRACE(r.label);
        const OxWritten w = ox_capture(r.call);
        EXPECT_EQ(w.bytes, r.bytes);
        EXPECT_EQ(w.result, r.count);
        // No text must mean no write at all, so flushing an empty buffer may not send an empty
        // message.
        EXPECT_EQ(w.writes, r.bytes.empty() ? 0 : 1);
    }
}

// The engine's helpers add to a message gathered on the stack: call one on its own and
// write what it gathered.
int via_out(int fd, const std::function<int(t_ox_out *)> &helper)
{
    // The buffer lives only in this frame, so the flush has to come before the return.
    char buf[kOxOutSize];
    t_ox_out out;
    ox_out_start(&out, fd, buf, sizeof buf);
    // The result is kept while the flush runs, and the flush is done even after -1, so text
    // gathered before a failure still shows in the capture.
    const int result = helper(&out);
    ox_out_flush(&out);
    return result;
}

// Writable arrays, because the string table is an array of char * and a literal does not convert
// to that.
char table_a[] = "a";
char table_bc[] = "bc";

// A width is read and then ignored: "%5s|" with "ab" gives "ab|" and 3, without padding. %c keeps
// only the low byte, so 'z' + 256 prints z. %S ends each string with a newline, so "a" and "bc"
// count 2 + 3 = 5.
TEST(PrintfConversions, WriteAndCountAsTheTableSays)
{
    // Static, so that lambdas without captures can name the tables; those lambdas run later,
    // inside run_rows. A null entry ends each table.
    static char *table[] = {table_a, table_bc, nullptr};
    static char *empty_table[] = {nullptr};
    run_rows({
        {"%5s| ab", [](int fd) { return ox_dprintf(fd, "%5s|", "ab"); }, "ab|", 3},
        {"%s null", [](int fd) { return ox_dprintf(fd, "%s", static_cast<char *>(nullptr)); },
         "(null)", 6},
        {"%s empty", [](int fd) { return ox_dprintf(fd, "[%s]", ""); }, "[]", 2},
        {"%d INT_MIN", [](int fd) { return ox_dprintf(fd, "%d", INT_MIN); }, "-2147483648", 11},
        {"%d INT_MAX", [](int fd) { return ox_dprintf(fd, "%d", INT_MAX); }, "2147483647", 10},
        {"%i 0", [](int fd) { return ox_dprintf(fd, "%i", 0); }, "0", 1},
        {"%i -5", [](int fd) { return ox_dprintf(fd, "%i", -5); }, "-5", 2},
        {"%d 100", [](int fd) { return ox_dprintf(fd, "%d", 100); }, "100", 3},
        {"%u UINT_MAX", [](int fd) { return ox_dprintf(fd, "%u", 4294967295u); }, "4294967295", 10},
        {"%u 0", [](int fd) { return ox_dprintf(fd, "%u", 0u); }, "0", 1},
        {"%x 255", [](int fd) { return ox_dprintf(fd, "%x", 255u); }, "ff", 2},
        {"%X 255", [](int fd) { return ox_dprintf(fd, "%X", 255u); }, "FF", 2},
        {"%x 0", [](int fd) { return ox_dprintf(fd, "%x", 0u); }, "0", 1},
        {"%x UINT_MAX", [](int fd) { return ox_dprintf(fd, "%x", UINT_MAX); }, "ffffffff", 8},
        {"%c 0", [](int fd) { return ox_dprintf(fd, "%c", 0); }, std::string(1, '\0'), 1},
        {"%c 'z'+256", [](int fd) { return ox_dprintf(fd, "%c", 'z' + 256); }, "z", 1},
        {"%p null", [](int fd) { return ox_dprintf(fd, "%p", static_cast<void *>(nullptr)); },
         "(nil)", 5},
        {"%p 0x1f", [](int fd) { return ox_dprintf(fd, "%p", reinterpret_cast<void *>(0x1f)); },
         "0x1f", 4},
        {"%%", [](int fd) { return ox_dprintf(fd, "%%"); }, "%", 1},
        {"%12%", [](int fd) { return ox_dprintf(fd, "%12%"); }, "%", 1},
        {"%S a bc", [](int fd) { return ox_dprintf(fd, "%S", table); }, "a\nbc\n", 5},
        {"%S empty", [](int fd) { return ox_dprintf(fd, "%S", empty_table); }, "", 0},
        {"%S null", [](int fd) { return ox_dprintf(fd, "%S", static_cast<char **>(nullptr)); }, "",
         0},
        {"%3d ignores width", [](int fd) { return ox_dprintf(fd, "%3d", 7); }, "7", 1},
    });
}

// A literal %% takes no argument, so in "%%%s%%" the only argument goes to %s. Mixed bases show
// the order: 10, 11, 12, 13 come out as a, B, 12, 13, six characters in all.
TEST(PrintfConversions, EachConversionTakesTheNextArgument)
{
    run_rows({
        {"%s=%d%c", [](int fd) { return ox_dprintf(fd, "%s=%d%c", "key", -42, '!'); }, "key=-42!",
         8},
        {"%x%X%u%i", [](int fd) { return ox_dprintf(fd, "%x%X%u%i", 10u, 11u, 12u, 13); }, "aB1213",
         6},
        {"%%%s%%", [](int fd) { return ox_dprintf(fd, "%%%s%%", "x"); }, "%x%", 3},
        {"%s%s%s", [](int fd) { return ox_dprintf(fd, "%s%s%s", "a", "", "c"); }, "ac", 2},
    });
}

// An unknown letter leaves the text as it stands, width included, and uses up no argument: in
// "%y%d" the 3 still reaches %d.
TEST(PrintfPlainText, UnknownConversionsAreText)
{
    run_rows({
        {"%y", [](int fd) { return ox_dprintf(fd, "%y"); }, "%y", 2},
        {"a%zb", [](int fd) { return ox_dprintf(fd, "a%zb"); }, "a%zb", 4},
        {"%5y", [](int fd) { return ox_dprintf(fd, "%5y"); }, "%5y", 3},
        {"%y%d", [](int fd) { return ox_dprintf(fd, "%y%d", 3); }, "%y3", 3},
        {"plain", [](int fd) { return ox_dprintf(fd, "no conversion\n"); }, "no conversion\n", 14},
        {"empty", [](int fd) { return ox_dprintf(fd, ""); }, "", 0},
    });
}

// The digits after an unfinished percent go with it, so "ab%12" gives "ab" and 2. Pairs are taken
// from the left: in "%%%" the first two print one percent and the third is dropped.
TEST(PrintfPlainText, TrailingPercentIsDropped)
{
    run_rows({
        {"ab%", [](int fd) { return ox_dprintf(fd, "ab%"); }, "ab", 2},
        {"ab%12", [](int fd) { return ox_dprintf(fd, "ab%12"); }, "ab", 2},
        {"%", [](int fd) { return ox_dprintf(fd, "%"); }, "", 0},
        {"%7", [](int fd) { return ox_dprintf(fd, "%7"); }, "", 0},
        {"%s%", [](int fd) { return ox_dprintf(fd, "%s%", "v"); }, "v", 1},
        {"%%%", [](int fd) { return ox_dprintf(fd, "%%%"); }, "%", 1},
    });
}

TEST(PrintfEngine, NullFormatWritesNothing)
{
    // The -1 sets a null format apart from an empty one, which also writes nothing but returns 0.
    const OxWritten w = ox_capture([](int fd) { return ox_dprintf(fd, nullptr); });
    EXPECT_EQ(w.result, -1);
    EXPECT_EQ(w.writes, 0);
}

TEST(PrintfEngine, EprintfAndPrintfUseTheirDescriptors)
{
    const OxWritten err =
        ox_capture_fd(2, [] { return ox_eprintf("%s: command not found\n", "ls"); });
    EXPECT_EQ(err.bytes, msg::not_found("ls"));
    EXPECT_EQ(err.writes, 1);
    // Two characters for "ls" and 20 for the rest, newline included.
    EXPECT_EQ(err.result, 22);

    // The text must be out by the time the call returns, because the capture puts descriptor 1
    // back right after it.
    const OxWritten out = ox_capture_fd(1, [] { return ox_printf("%5s|", "ab"); });
    EXPECT_EQ(out.bytes, "ab|");
    EXPECT_EQ(out.writes, 1);
    EXPECT_EQ(out.result, 3);
}

// A message longer than the buffer: each full buffer is one write, a piece as large as the
// buffer goes out by itself, and no byte is lost or doubled at the edges.
TEST(PrintfEngine, LongMessagesAcrossTheBuffer)
{
    // The format adds five bytes around the word: '<', '|', "-7" and '>'. So kOxOutSize - 6, - 5
    // and - 4 make messages one byte short of the buffer, exactly its size and one byte over,
    // while kOxOutSize makes the word alone fill it.
    for (const size_t n : {size_t{1}, kOxOutSize - 6, kOxOutSize - 5, kOxOutSize - 4, kOxOutSize,
                           2 * kOxOutSize + 3, size_t{50000}}) {
        SCOPED_TRACE(std::to_string(n) + " bytes in %s");
        const std::string word(n, 'w');
        const OxWritten w =
            ox_capture([&](int fd) { return ox_dprintf(fd, "<%s|%d>", word.c_str(), -7); });
        // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
        EXPECT_TRUE(w.bytes == "<" + word + "|-7>");
        EXPECT_EQ(w.result, static_cast<int>(n + 5));
        // At most the '<' gathered before the word, the word by itself, and the tail after it.
        EXPECT_LE(w.writes, 3);
        // Byte by byte from conversions: full buffers only.
        const OxWritten chars = ox_capture([&](int fd) {
            char buf[kOxOutSize];
            t_ox_out out;
            ox_out_start(&out, fd, buf, sizeof buf);
            int count = 0;
            // The letters follow the position, so a byte lost or doubled at a buffer edge shifts
            // what comes after it; a run of one letter would show only a wrong length.
            for (size_t i = 0; i < n; i++)
                count += ox_putchar_fd_p(&out, static_cast<char>('a' + i % 26));
            ox_out_flush(&out);
            return count;
        });
        EXPECT_EQ(chars.result, static_cast<int>(n));
        EXPECT_EQ(chars.bytes.size(), n);
        // Bounded by both lengths, since the size check above does not stop the test when it
        // fails.
        for (size_t i = 0; i < chars.bytes.size() && i < n; i++)
            if (chars.bytes[i] != static_cast<char>('a' + i % 26)) {
                // One report is enough, as a single shift would make most later bytes differ too.
                ADD_FAILURE() << "byte " << i << " differs";
                break;
            }
        // The division rounds up: n equal to kOxOutSize needs one write, 2 * kOxOutSize + 3 needs
        // three. An exact fill must not be followed by an empty write.
        EXPECT_EQ(chars.writes, static_cast<int>((n + kOxOutSize - 1) / kOxOutSize));
        for (const std::string &piece : chars.pieces)
            EXPECT_LE(piece.size(), kOxOutSize);
    }
}

TEST(PrintfHelpers, SkipflagAndIsarg)
{
    // The result is the length of the conversion from its '%' to its letter, 0 when the text does
    // not start with a known one, and -1 for a lone '%'. "%12" gives 4, one more than its
    // characters, as if the terminator were the letter.
    const struct {
        const char *str;
        int want;
    } skips[] = {
        {"abc", 0}, {"%d", 2},  {"%12d", 4}, {"%", -1},  {"%y", 0},
        {"%5y", 0}, {"%12", 4}, {"%%", 2},   {"%S!", 2}, {"", 0},
    };
    for (const auto &r : skips) {
        SCOPED_TRACE(r.str);
        EXPECT_EQ(ox_skipflag(r.str), r.want);
    }
    for (const char c : std::string("cspdiuxX%S")) {
        SCOPED_TRACE(std::string(1, c));
        EXPECT_EQ(ox_isarg(c), 1);
    }
    // Case matters, as 'D' shows, and digits and '-' are not conversion letters themselves.
    const int others[] = {'y', 'D', 'o', 'f', '5', '-', ' '};
    for (const int c : others) {
        SCOPED_TRACE(c);
        EXPECT_EQ(ox_isarg(c), 0);
    }
    // The terminator counts as a conversion letter, though no text can show it as one.
    EXPECT_EQ(ox_isarg(0), 1);
}

// The base is the length of the alphabet and its bytes are the digits. A null, empty, one-byte or
// repeating alphabet is refused with -1.
TEST(PrintfHelpers, NumberRoutines)
{
    run_rows({
        {"l_base LLONG_MIN",
         [](int fd) {
             // The magnitude of LLONG_MIN does not fit in a long long, so plain negation would
             // overflow. The count is 19 digits and the sign.
             return via_out(
                 fd, [](t_ox_out *o) { return ox_dprintl_base(o, LLONG_MIN, "0123456789"); });
         },
         "-9223372036854775808", 20},
        {"l_base -255 hex",
         [](int fd) {
             return via_out(
                 fd, [](t_ox_out *o) { return ox_dprintl_base(o, -255, "0123456789abcdef"); });
         },
         "-ff", 3},
        {"l_base null base",
         [](int fd) {
             // With a null alphabet not even the '-' comes out, unlike the one-byte alphabet with
             // the same number below.
             return via_out(fd, [](t_ox_out *o) { return ox_dprintl_base(o, -5, nullptr); });
         },
         "", -1},
        {"l_base short base",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_dprintl_base(o, 5, "0"); }); },
         "", -1},
        // The '-' is out before the alphabet is found wanting; the sum is then 0.
        {"l_base -5 short base",
         [](int fd) {
             return via_out(fd, [](t_ox_out *o) { return ox_dprintl_base(o, -5, "0"); });
         },
         "-", -1},
        {"ul_base binary",
         [](int fd) {
             return via_out(fd, [](t_ox_out *o) { return ox_dprintul_base(o, 255, "01"); });
         },
         "11111111", 8},
        {"ul_base ULLONG_MAX",
         [](int fd) {
             return via_out(fd, [](t_ox_out *o) {
                 return ox_dprintul_base(o, ULLONG_MAX, "0123456789abcdef");
             });
         },
         "ffffffffffffffff", 16},
        {"ul_base 0 odd base",
         [](int fd) {
             // Zero is written as the first byte of the alphabet, here x, and still counts as one
             // digit.
             return via_out(fd, [](t_ox_out *o) { return ox_dprintul_base(o, 0, "xyz"); });
         },
         "x", 1},
        {"ul_base 5 odd base",
         [](int fd) {
             // In base 3, 5 is 1 * 3 + 2, so the digits are y and z.
             return via_out(fd, [](t_ox_out *o) { return ox_dprintul_base(o, 5, "xyz"); });
         },
         "yz", 2},
        {"ul_base repeated byte",
         [](int fd) {
             // The 'a' stands at positions 10 and 15. Writing 5 needs neither, so the refusal
             // shows that the whole alphabet is checked, not just the digits used.
             return via_out(fd,
                            [](t_ox_out *o) { return ox_dprintul_base(o, 5, "0123456789abcdea"); });
         },
         "", -1},
        {"ul_base null base",
         [](int fd) {
             return via_out(fd, [](t_ox_out *o) { return ox_dprintul_base(o, 5, nullptr); });
         },
         "", -1},
        {"ul_base empty base",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_dprintul_base(o, 5, ""); }); },
         "", -1},
        {"ul",
         [](int fd) {
             return via_out(fd,
                            [](t_ox_out *o) { return ox_dprintul(o, 18446744073709551615ull); });
         },
         "18446744073709551615", 20},
        {"x",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_dprintx(o, 0xbeefu); }); },
         "beef", 4},
        {"upperx",
         [](int fd) {
             return via_out(fd, [](t_ox_out *o) { return ox_dprint_upperx(o, 0xbeefu); });
         },
         "BEEF", 4},
        {"ptr null",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_dprintptr(o, nullptr); }); },
         "(nil)", 5},
        {"ptr 0x10",
         [](int fd) {
             // The count includes the "0x" prefix.
             return via_out(
                 fd, [](t_ox_out *o) { return ox_dprintptr(o, reinterpret_cast<void *>(0x10)); });
         },
         "0x10", 4},
    });
}

TEST(PrintfHelpers, TextRoutines)
{
    static char *table[] = {table_a, table_bc, nullptr};
    run_rows({
        {"putchar_fd_p",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_putchar_fd_p(o, 'q'); }); },
         "q", 1},
        {"putstr_fd_p",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_putstr_fd_p(o, "abc"); }); },
         "abc", 3},
        {"putstr_fd_p null",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_putstr_fd_p(o, nullptr); }); },
         "(null)", 6},
        {"strtab",
         [](int fd) { return via_out(fd, [](t_ox_out *o) { return ox_dprintstrtab(o, table); }); },
         "a\nbc\n", 5},
        {"strtab null",
         [](int fd) {
             // A null table gives nothing and 0, whereas a null string gives "(null)" and 6.
             return via_out(fd, [](t_ox_out *o) { return ox_dprintstrtab(o, nullptr); });
         },
         "", 0},
        {"dprintflag %4s",
         [](int fd) {
             return ox_dprintf(fd, "%4s", "ok"); // through the engine's own list
         },
         "ok", 2},
    });
}

} // namespace
