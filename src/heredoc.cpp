// Here-documents: read by the shell itself, or at a terminal in a child
// while the shell waits for it.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "edit.h"
#include "line.h"
#include "options.h"
#include "process.h"
#include "reader.h"
#include "redir.h"
#include "signals.h"
#include "sink.h"
#include "source.h"

namespace
{

// A document's buffer: what a writer gathers before it writes.
constexpr size_t kDocBuffer = 1 << 16;

// What the reader child and the shell share: whether the child got as far
// as the delimiter (or the end of input) before it ended.
struct s_doc_mark {
    int reached;
};
typedef s_doc_mark t_doc_mark;

t_doc_mark *g_mark = nullptr;

// Writes out what out gathered. 0, or the errno that spoiled the document.
int ox_doc_end(t_ox_out *out)
{
    ox_out_flush(out);
    return out->error;
}

// The next line of the document, after its prompt where the source shows
// one. Without a terminal nothing past the line is taken from standard
// input. A line that cannot be held is no end: *error gets ENOMEM and the
// next line follows, unless the lost line was the delimiter (*at_stop). Null
// at the end of input, when the input cannot be read (*error says why), or
// at a lost delimiter.
char *ox_doc_line(const char *stop, int *error, int *at_stop)
{
    char *line = ox_source_line("> ");
    while (line == nullptr && ox_source_failed() == ENOMEM) {
        *error = ENOMEM;
        const char *lost = ox_input_lost_line();
        if (lost != nullptr && ox_strcmp(lost, stop) == 0) {
            *at_stop = 1;
            return nullptr;
        }
        line = ox_source_line("> ");
    }
    if (line == nullptr && ox_source_failed() != 0)
        *error = ox_source_failed();
    return line;
}

// The shell reads the document itself, and drops it: its lines are never
// commands.
void ox_doc_drop(const char *stop)
{
    int error = 0;
    int at_stop = 0;
    ox_input_batch(1);
    char *line = ox_doc_line(stop, &error, &at_stop);
    while (line != nullptr && ox_strcmp(line, stop) != 0) {
        free(line);
        line = ox_doc_line(stop, &error, &at_stop);
    }
    free(line);
    ox_input_batch(0);
}

// The document cannot be had: says why, drops its lines. kDocFailed.
int ox_doc_failed(const char *stop, const char *reason)
{
    ox_eprintf("tindle: here-document: %s\n", reason);
    ox_doc_drop(stop);
    return kDocFailed;
}

void ox_close_pair(int fds[2])
{
    close(fds[0]);
    close(fds[1]);
}

} // namespace

int *ox_get_heredoc(void)
{
    static int heredoc = 0;

    return &heredoc;
}

// Reads the document and writes it to fd: the sink it goes into, or, in the
// reader child, the pipe to the shell. 0; or 1 after the message when the
// document could not be had whole (its lines are read to the delimiter all
// the same).
int ox_heredoc_creator(const char *stop, int fd)
{
    char buf[kDocBuffer];
    t_ox_out out;
    ox_out_start(&out, fd, buf, sizeof buf);
    ox_sink_writer(&out);
    int error = 0;
    int at_stop = 0;
    // No command runs between the lines of a document: they may leave the
    // input in batches.
    ox_input_batch(1);
    char *line = ox_doc_line(stop, &error, &at_stop);

    while (line != nullptr && ox_strcmp(line, stop) != 0) {
        ox_out_add(&out, line, ox_strlen(line));
        ox_out_add(&out, "\n", 1);
        free(line);
        line = ox_doc_line(stop, &error, &at_stop);
    }
    // Another reader of the input was quicker: the lines were not the input's.
    if (!ox_input_batch(0) && error == 0)
        error = EIO;
    free(line);
    if (g_mark != nullptr)
        g_mark->reached = 1;
    const int written = ox_doc_end(&out);
    // A line lost on the way spoils the document.
    if (error == 0)
        error = written;
    if (error == 0)
        return 0;
    ox_eprintf("tindle: here-document: %s\n", ox_strerror(error));
    return 1;
}

namespace
{

// What the reader child sends goes into the sink, as it comes. 0, or the
// errno that spoiled the document.
int ox_doc_collect(int from, t_sink *sink)
{
    char buf[kDocBuffer];
    char chunk[4096];
    t_ox_out out;
    ox_out_start(&out, sink->write_fd, buf, sizeof buf);
    ox_sink_writer(&out);
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got == 0)
            break;
        if (got == -1 && errno == EINTR)
            continue;
        if (got == -1)
            return errno;
        ox_out_add(&out, chunk, static_cast<size_t>(got));
    }
    return ox_doc_end(&out);
}

// At a terminal the reader is a child: Readline reads the document there
// while the shell waits, and the keys act on the child. The child sends the
// lines through a pipe; the shell puts them into the sink. 0; or 1 when the
// document could not be had (said why).
int ox_doc_by_child(const char *stop, t_sink *sink)
{
    if (g_mark == nullptr) {
        void *shared = mmap(nullptr, sizeof(t_doc_mark), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) {
            ox_doc_failed(stop, ox_strerror(errno));
            return 1;
        }
        g_mark = static_cast<t_doc_mark *>(shared);
    }
    int lines[2];
    if (pipe2(lines, O_CLOEXEC) == -1) {
        ox_doc_failed(stop, ox_strerror(errno));
        return 1;
    }
    g_mark->reached = 0;
    // A reader killed halfway leaves the terminal as Readline set it for
    // typing (no echo); the shell's own Readline would take that for the
    // terminal's wish and show nothing of what is typed next.
    struct termios modes;
    const bool have_modes = tcgetattr(0, &modes) == 0;
    // The keys act on the reader from its first prompt on, so the slot must
    // hold its pid before either key's handler runs in the shell: they wait,
    // blocked, until it does.
    sigset_t before;
    ox_keys_block(&before);
    const t_child reader = {0, 1, nullptr, nullptr, nullptr};
    const pid_t pid = ox_fork(&reader, kFork, nullptr);
    const int err = errno;
    // In the child: read the document, then end; never back into the shell.
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &before, nullptr);
        close(lines[0]);
        ox_child_exit(ox_heredoc_creator(stop, lines[1]));
    }
    if (pid != -1)
        *ox_get_heredoc() = pid;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid == -1) {
        ox_close_pair(lines);
        ox_doc_failed(stop, ox_strerror(err));
        return 1;
    }
    close(lines[1]);
    const int spoiled = ox_doc_collect(lines[0], sink);
    const int status = ox_wait(pid);
    *ox_get_heredoc() = 0;
    close(lines[0]);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        if (spoiled == 0)
            return 0;
        ox_eprintf("tindle: here-document: %s\n", ox_strerror(spoiled));
        return 1;
    }
    if (status != -1 && WIFEXITED(status))
        return 1;
    if (have_modes)
        tcsetattr(0, TCSADRAIN, &modes);
    // Ended partway: what it had not read of the document is not commands.
    ox_eprintf("tindle: here-document: reader ended by signal %d\n",
               status != -1 && WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (!g_mark->reached)
        ox_doc_drop(stop);
    return 1;
}

} // namespace

// Without a terminal (a script, a pipe, -c text) the shell reads the
// document itself: no keys act on it, and a child would only cost a fork
// and a wait. Either way the document goes into a sink, for the command.
int ox_heredoc(const char *stop)
{
    t_sink sink;
    const int err = ox_sink_open(&sink, "heredoc", 0);
    if (err != 0)
        return ox_doc_failed(stop, ox_strerror(err));
    const int failed = ox_source()->reads_terminal ? ox_doc_by_child(stop, &sink)
                                                   : ox_heredoc_creator(stop, sink.write_fd);
    if (failed != 0) {
        ox_sink_close(&sink);
        return kDocFailed;
    }
    const int fd = ox_sink_hand_over(&sink);
    return fd != kNoFd ? fd : kDocFailed;
}

void ox_heredoc_skip(const char *stop)
{
    ox_doc_drop(stop);
}
