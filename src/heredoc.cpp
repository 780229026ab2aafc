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

namespace
{

// A document that fits a pipe is handed over in one, written before the
// command starts, as a program that tells a pipe from a file expects; past
// that it goes into an anonymous memory file. Lines are gathered in the
// reader's memory up to the most a pipe can be made to hold.
constexpr size_t kPipeSize = 1 << 16;
constexpr size_t kHeld = 1 << 20;
// Larger pieces go to the memory file as they come.
constexpr size_t kChunk = 1 << 16;

// What the reader child and the shell share: whether the child got as far
// as the delimiter (or the end of input) before it ended.
struct s_doc_mark {
    int reached;
};
typedef s_doc_mark t_doc_mark;

t_doc_mark *g_mark = nullptr;

// The reader child's document.
struct s_doc {
    int pipe_fd;
    int mem_fd; // kNoFd when it could not be made: mem_error says why
    int mem_error;
    char *buf;
    size_t len;
    size_t cap;
    int in_mem; // the document has gone past kHeld and lives in the memory file
    int error;  // errno of the first failure; the rest of the document is dropped
};
typedef s_doc t_doc;

// 0, or the errno of the write that failed.
int write_all(int fd, const char *bytes, size_t n)
{
    return ox_write_all(fd, bytes, n) == n ? 0 : errno;
}

// Moves what is held into the memory file.
void doc_spill(t_doc *doc)
{
    if (doc->error != 0)
        return;
    if (doc->mem_fd == kNoFd)
        doc->error = doc->mem_error;
    else
        doc->error = write_all(doc->mem_fd, doc->buf, doc->len);
    doc->len = 0;
    doc->in_mem = 1;
}

// The line and its "\n" join the document.
void doc_add(t_doc *doc, const char *line)
{
    const size_t n = ox_strlen(line) + 1;
    if (doc->error != 0)
        return;
    const size_t limit = doc->in_mem ? kChunk : kHeld;
    if (doc->len + n > limit)
        doc_spill(doc);
    if (doc->in_mem && n > kChunk) {
        if (doc->error == 0)
            doc->error = write_all(doc->mem_fd, line, n - 1);
        if (doc->error == 0)
            doc->error = write_all(doc->mem_fd, "\n", 1);
        return;
    }
    if (ox_reserve(&doc->buf, doc->len, &doc->cap, doc->len + n) != 0) {
        doc->error = ENOMEM;
        return;
    }
    ox_strncpy(doc->buf + doc->len, line, n - 1);
    doc->buf[doc->len + n - 1] = '\n';
    doc->len += n;
}

// Hands the document over: into the pipe when it fits one, else into the
// memory file.
void doc_finish(t_doc *doc)
{
    if (!doc->in_mem && doc->len > kPipeSize &&
        fcntl(doc->pipe_fd, F_SETPIPE_SZ, static_cast<int>(doc->len)) < static_cast<int>(doc->len))
        doc_spill(doc);
    if (doc->error != 0)
        return;
    doc->error = write_all(doc->in_mem ? doc->mem_fd : doc->pipe_fd, doc->buf, doc->len);
}

// The next line of the document. Without a terminal there is no prompt,
// and nothing past the line is taken from standard input. A line that
// cannot be held is no end: *error gets ENOMEM and the next line follows,
// unless the lost line was the delimiter (*at_stop). Null at the end of
// input, when the input cannot be read (*error says why), or at a lost
// delimiter.
char *ox_doc_line(const char *stop, int *error, int *at_stop)
{
    if (ox_interactive()) {
        char *line = ox_edit_line("> ");
        if (line != nullptr)
            ox_echo_input(line);
        return line;
    }
    ox_prompt_on_stderr("> ");
    char *line = ox_read_line(ox_script_fd());
    while (line == nullptr && ox_input_failed() == ENOMEM) {
        *error = ENOMEM;
        const char *lost = ox_input_lost_line();
        if (lost != nullptr && ox_strcmp(lost, stop) == 0) {
            *at_stop = 1;
            return nullptr;
        }
        line = ox_read_line(ox_script_fd());
    }
    if (line == nullptr && ox_input_failed() != 0)
        *error = ox_input_failed();
    if (line != nullptr)
        ox_echo_input(line);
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

// Runs in the child. 0; or 1 after the message when the document could not
// be handed over (its lines are read to the delimiter all the same).
int ox_heredoc_creator(const char *stop, int pipe_fd, int mem_fd, int mem_error)
{
    t_doc doc = {pipe_fd, mem_fd, mem_error, nullptr, 0, 0, 0, 0};
    int error = 0;
    int at_stop = 0;
    // No command runs between the lines of a document: they may leave the
    // input in batches.
    ox_input_batch(1);
    char *line = ox_doc_line(stop, &error, &at_stop);

    while (line != nullptr && ox_strcmp(line, stop) != 0) {
        doc_add(&doc, line);
        free(line);
        line = ox_doc_line(stop, &error, &at_stop);
    }
    // Another reader of the input was quicker: the lines were not the input's.
    if (!ox_input_batch(0) && error == 0)
        error = EIO;
    // A line lost on the way spoils the document.
    if (error != 0 && doc.error == 0)
        doc.error = error;
    free(line);
    if (g_mark != nullptr)
        g_mark->reached = 1;
    doc_finish(&doc);
    free(doc.buf);
    if (doc.error == 0)
        return 0;
    ox_eprintf("tindle: here-document: %s\n", ox_strerror(doc.error));
    return 1;
}

namespace
{

// The document a child or the shell has written, as its command reads it:
// the memory file when it holds the document, else the pipe. The write end
// is closed; the other descriptor too.
int ox_doc_handed(int fds[2], int mem_fd)
{
    close(fds[1]);
    if (mem_fd != -1 && lseek(mem_fd, 0, SEEK_END) > 0) {
        close(fds[0]);
        lseek(mem_fd, 0, SEEK_SET);
        return mem_fd;
    }
    if (mem_fd != -1)
        close(mem_fd);
    return fds[0];
}

void ox_doc_discard(int fds[2], int mem_fd)
{
    ox_close_pair(fds);
    if (mem_fd != -1)
        close(mem_fd);
}

// At a terminal the reader is a child: Readline reads the document there
// while the shell waits, and the keys act on the child.
int ox_doc_by_child(const char *stop, int fds[2], int mem_fd, int mem_error)
{
    if (g_mark == nullptr) {
        void *shared = mmap(nullptr, sizeof(t_doc_mark), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) {
            const int err = errno;
            ox_doc_discard(fds, mem_fd);
            return ox_doc_failed(stop, ox_strerror(err));
        }
        g_mark = static_cast<t_doc_mark *>(shared);
    }
    g_mark->reached = 0;
    // A reader killed halfway leaves the terminal as Readline set it for
    // typing (no echo); the shell's own Readline would take that for the
    // terminal's wish and show nothing of what is typed next.
    struct termios modes;
    const bool have_modes = tcgetattr(0, &modes) == 0;
    const t_child reader = {0, 1, nullptr, nullptr, nullptr};
    const pid_t pid = ox_fork(&reader, kFork, nullptr);
    if (pid == -1) {
        const int err = errno;
        ox_doc_discard(fds, mem_fd);
        return ox_doc_failed(stop, ox_strerror(err));
    }
    // In the child: read the document, then end; never back into the shell.
    if (pid == 0) {
        close(fds[0]);
        ox_child_exit(ox_heredoc_creator(stop, fds[1], mem_fd != -1 ? mem_fd : kNoFd, mem_error));
    }
    *ox_get_heredoc() = pid;
    const int status = ox_wait(pid);
    *ox_get_heredoc() = 0;
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ox_doc_handed(fds, mem_fd);
    ox_doc_discard(fds, mem_fd);
    if (status != -1 && WIFEXITED(status))
        return kDocFailed;
    if (have_modes)
        tcsetattr(0, TCSADRAIN, &modes);
    // Ended partway: what it had not read of the document is not commands.
    ox_eprintf("tindle: here-document: reader ended by signal %d\n",
               status != -1 && WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (!g_mark->reached)
        ox_doc_drop(stop);
    return kDocFailed;
}

} // namespace

// Without a terminal (a script, a pipe, -c text) the shell reads the
// document itself, into the same pipe or memory file a child would fill:
// no keys act on it, and a child would only cost a fork and a wait.
int ox_heredoc(const char *stop)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == -1)
        return ox_doc_failed(stop, ox_strerror(errno));
    const int mem_fd = memfd_create("heredoc", MFD_CLOEXEC);
    const int mem_error = mem_fd == -1 ? errno : 0;
    if (ox_interactive())
        return ox_doc_by_child(stop, fds, mem_fd, mem_error);
    if (ox_heredoc_creator(stop, fds[1], mem_fd != -1 ? mem_fd : kNoFd, mem_error) != 0) {
        ox_doc_discard(fds, mem_fd);
        return kDocFailed;
    }
    return ox_doc_handed(fds, mem_fd);
}

void ox_heredoc_skip(const char *stop)
{
    ox_doc_drop(stop);
}
