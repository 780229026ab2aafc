// The reader for input that is not a terminal, against a model: every line served as the
// input holds it, and no byte taken from the input past the lines served.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "reader.h"

namespace
{

// A text of lines of random lengths: mostly short, some across the reader's 64 KiB, one
// longer than a pipe holds, NUL bytes here and there, and no line end at the end when `open`.
std::string random_text(std::mt19937 &rng, size_t lines, bool open)
{
    std::string text;
    for (size_t i = 0; i < lines; i++) {
        const unsigned pick = rng() % 100;
        size_t len = pick < 80 ? rng() % 80 : pick < 97 ? rng() % 5000 : 60000 + rng() % 80000;
        for (size_t j = 0; j < len; j++) {
            char c = static_cast<char>('a' + rng() % 26);
            if (rng() % 500 == 0)
                c = '\0';
            text += c;
        }
        text += '\n';
    }
    if (open)
        text += "tail without a line end";
    return text;
}

// The lines the text holds, NUL bytes dropped.
std::vector<std::string> model_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string cur;
    bool any = false;
    for (const char c : text) {
        any = true;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
            any = false;
        } else if (c != '\0') {
            cur += c;
        }
    }
    if (any)
        lines.push_back(cur);
    return lines;
}

// Writes text into fd in pieces of 1 to 70,000 bytes, now and then pausing, then closes it.
std::thread writer(int fd, const std::string &text, unsigned seed)
{
    return std::thread([fd, &text, seed] {
        std::mt19937 rng(seed);
        size_t done = 0;
        while (done < text.size()) {
            const size_t sizes[] = {1, 7, 4096, 65536, 70000};
            size_t n = rng() % 3 == 0 ? sizes[rng() % 5] : 1 + rng() % 3000;
            n = std::min(n, text.size() - done);
            const ssize_t w = write(fd, text.data() + done, n);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
            if (rng() % 20 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
        }
        close(fd);
    });
}

// Reads the whole input through the reader as the shell does, now and then handing back
// what it read ahead and letting "a program" read a few bytes directly, as a child would:
// those bytes must be exactly the next ones after the lines served.
void check_reader(int in, const std::string &text, unsigned seed)
{
    std::mt19937 rng(seed);
    const std::vector<std::string> want = model_lines(text);
    // Where each model line starts in the text, to know what a program reads.
    size_t at = 0;
    size_t line = 0;
    size_t programs = 0;
    for (;;) {
        char *got = ox_read_line(in);
        if (got == nullptr) {
            EXPECT_EQ(ox_input_failed(), 0);
            break;
        }
        ASSERT_LT(line, want.size()) << "more lines than the input holds";
        EXPECT_TRUE(std::string(got) == want[line]) << "line " << line << " differs";
        free(got);
        at = text.find('\n', at);
        at = at == std::string::npos ? text.size() : at + 1;
        line++;
        if (rng() % 7 == 0 && at < text.size()) {
            // A program reads a few bytes of the line that follows; the shell goes on after.
            ox_input_sync();
            const size_t next_end = text.find('\n', at);
            const size_t room = (next_end == std::string::npos ? text.size() : next_end) - at;
            const size_t n = std::min<size_t>(room, 1 + rng() % 10);
            std::string taken;
            while (taken.size() < n) {
                char buf[16];
                const ssize_t r = read(in, buf, n - taken.size());
                ASSERT_GT(r, 0);
                taken.append(buf, static_cast<size_t>(r));
            }
            EXPECT_TRUE(taken == text.substr(at, n)) << "a program read past the lines served";
            programs++;
            // The rest of that line is the shell's next line, cut.
            std::string rest = text.substr(at + n, room - n);
            std::string kept;
            for (const char c : rest)
                if (c != '\0')
                    kept += c;
            char *cut = ox_read_line(in);
            ASSERT_NE(cut, nullptr);
            EXPECT_TRUE(std::string(cut) == kept) << "after a program, line " << line;
            free(cut);
            at = next_end == std::string::npos ? text.size() : next_end + 1;
            line++;
        }
    }
    EXPECT_EQ(line, want.size());
    EXPECT_GT(programs, 0U);
    ox_input_sync();
}

TEST(Reader, PipeAgainstTheModel)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::string text = random_text(rng, 300, seed % 2 == 0);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        std::thread w = writer(ends[1], text, seed);
        check_reader(ends[0], text, seed * 31);
        w.join();
        close(ends[0]);
    }
}

TEST(Reader, StreamSocketAgainstTheModel)
{
    for (unsigned seed = 11; seed <= 13; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::string text = random_text(rng, 200, seed % 2 == 1);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        std::thread w = writer(ends[1], text, seed);
        check_reader(ends[0], text, seed * 17);
        w.join();
        close(ends[0]);
    }
}

TEST(Reader, SeekableFileAgainstTheModel)
{
    std::mt19937 rng(21);
    const std::string text = random_text(rng, 300, true);
    char name[] = "/tmp/tindle-reader-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    unlink(name);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    lseek(fd, 0, SEEK_SET);
    check_reader(fd, text, 5);
    close(fd);
}

// Nothing taken from a pipe is left unserved when the reader hands back: a program started
// then reads the very next byte.
TEST(Reader, HandBackOnAPipeTakesExactlyTheLinesServed)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string text = "one\ntwo\nthree\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    char *first = ox_read_line(ends[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "one");
    free(first);
    ox_input_sync();
    char buf[64];
    const ssize_t n = read(ends[0], buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "two\nthree\n");
    close(ends[0]);
}

std::string take_directly(int fd, size_t n)
{
    std::string got;
    while (got.size() < n) {
        char buf[64];
        const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0)
            break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

std::string next_line(int fd)
{
    char *line = ox_read_line(fd);
    const std::string got = line != nullptr ? line : "(none)";
    free(line);
    return got;
}

// A line leaves the input before the shell runs it: a shell that dies after it leaves it to
// no one, and a reader that shares the input (a program left running) gets only what follows.
TEST(Reader, EachLineLeavesTheInputBeforeItIsServed)
{
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "pipe");
        int ends[2];
        ASSERT_EQ(socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)
                         : pipe2(ends, O_CLOEXEC),
                  0);
        const std::string text = "one\ntwo\nthree\nfour\n";
        ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(ends[1]);
        EXPECT_EQ(next_line(ends[0]), "one");
        // Another reader, quicker than the shell: it gets the next line, the shell the one after.
        EXPECT_EQ(take_directly(ends[0], 4), "two\n");
        EXPECT_EQ(next_line(ends[0]), "three");
        EXPECT_EQ(take_directly(ends[0], 64), "four\n");
        EXPECT_EQ(next_line(ends[0]), "(none)");
        ox_input_sync();
        close(ends[0]);
    }
}

// A pipe whose writer made it with O_DIRECT holds packets, and a read that takes less than a
// packet loses its rest: every line still arrives, with programs started between them.
TEST(Reader, PacketPipesLoseNoLine)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_DIRECT), 0);
    for (const std::string packet : {"a1\na2\n", "b1\n", "c1\nc2\nc3\n"})
        ASSERT_EQ(write(ends[1], packet.data(), packet.size()),
                  static_cast<ssize_t>(packet.size()));
    close(ends[1]);
    std::vector<std::string> got;
    for (std::string line = next_line(ends[0]); line != "(none)"; line = next_line(ends[0])) {
        got.push_back(line);
        ox_input_sync();
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "a2", "b1", "c1", "c2", "c3"}));
    close(ends[0]);
}

// A socket of packets (SOCK_SEQPACKET, or of datagrams) keeps each write apart, and a read
// that takes less than a packet loses the rest of it: every line still arrives whole, also one
// that runs over two packets and one in a packet larger than the reader's 64 KiB, with
// programs started between them. A datagram socket has no end of its own: an empty datagram
// reads as one, as read(2) tells it.
TEST(Reader, PacketSocketsLoseNoLine)
{
    const std::string big(100000, 'e');
    const std::vector<std::string> packets = {"a1\na2\n",     "b1\n", "c1\nc2\nc3\n", "d", "1\n",
                                              big + "\nf1\n", "g1"};
    for (const int type : {SOCK_SEQPACKET, SOCK_DGRAM}) {
        SCOPED_TRACE(type == SOCK_SEQPACKET ? "SOCK_SEQPACKET" : "SOCK_DGRAM");
        // The reader forgets an earlier input of the same descriptor number, as the shell's
        // does after each program.
        ox_input_sync();
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends), 0);
        std::atomic<bool> sent{true};
        std::thread w([&] {
            for (const std::string &packet : packets)
                sent = sent && send(ends[1], packet.data(), packet.size(), 0) ==
                                   static_cast<ssize_t>(packet.size());
            sent = sent && (type == SOCK_SEQPACKET ? shutdown(ends[1], SHUT_WR) == 0
                                                   : send(ends[1], "", 0, 0) == 0);
        });
        std::vector<std::string> got;
        for (std::string line = next_line(ends[0]); line != "(none)"; line = next_line(ends[0])) {
            got.push_back(line);
            ox_input_sync();
        }
        w.join();
        EXPECT_TRUE(sent);
        EXPECT_EQ(ox_input_failed(), 0);
        EXPECT_TRUE(got == (std::vector<std::string>{"a1", "a2", "b1", "c1", "c2", "c3", "d1", big,
                                                     "f1", "g1"}))
            << got.size() << " lines";
        ox_input_sync();
        close(ends[1]);
        close(ends[0]);
    }
}

// The shell takes a packet whole when it needs its first line: a program started after a line
// reads the packet that follows, and the lines after that line in its own packet are the
// shell's still.
TEST(Reader, AProgramAfterALineReadsTheNextPacket)
{
    ox_input_sync();
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    for (const std::string packet : {"one\ntwo\n", "three\n", "four\n"})
        ASSERT_EQ(send(ends[1], packet.data(), packet.size(), 0),
                  static_cast<ssize_t>(packet.size()));
    close(ends[1]);
    EXPECT_EQ(next_line(ends[0]), "one");
    ox_input_sync();
    char buf[64];
    const ssize_t n = read(ends[0], buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "three\n");
    EXPECT_EQ(next_line(ends[0]), "two");
    EXPECT_EQ(next_line(ends[0]), "four");
    EXPECT_EQ(next_line(ends[0]), "(none)");
    ox_input_sync();
    close(ends[0]);
}

// A document's lines may leave the input in one batch, as no command reads between them; at
// its end exactly its lines are gone, and a batch another reader cut into says so.
TEST(Reader, ADocumentLeavesTheInputInBatches)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::string text = "d1\nd2\nE\nafter\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ox_input_batch(1);
    EXPECT_EQ(next_line(ends[0]), "d1");
    EXPECT_EQ(next_line(ends[0]), "d2");
    EXPECT_EQ(next_line(ends[0]), "E");
    EXPECT_EQ(ox_input_batch(0), 1);
    ox_input_sync();
    EXPECT_EQ(take_directly(ends[0], 6), "after\n");

    text = "d1\nd2\nE\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ox_input_batch(1);
    EXPECT_EQ(next_line(ends[0]), "d1");
    EXPECT_EQ(take_directly(ends[0], 3), "d1\n") << "the batch took its lines too early";
    EXPECT_EQ(next_line(ends[0]), "d2");
    EXPECT_EQ(ox_input_batch(0), 0) << "a batch another reader cut into passed";
    ox_input_sync();
    close(ends[1]);
    close(ends[0]);
}

} // namespace
