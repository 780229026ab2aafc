// Here-documents, read in a child while the shell waits for it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <readline/readline.h>

#include "line.h"
#include "process.h"
#include "reader.h"
#include "redir.h"
#include "signals.h"

namespace
{

// Lines are gathered and written in chunks of this size: a document of many
// megabytes must not cost a system call per byte.
constexpr size_t kChunk = 1 << 16;

struct s_doc {
    int fd;
    char *buf; // null when it could not be made: lines then go out one by one
    size_t len;
    int failed; // a write failed: the rest of the document is read and dropped
};
typedef s_doc t_doc;

void ox_write_all(t_doc *doc, const char *bytes, size_t n)
{
    while (n > 0 && !doc->failed) {
        const ssize_t done = write(doc->fd, bytes, n);
        if (done == -1 && errno == EINTR)
            continue;
        if (done <= 0) {
            doc->failed = 1;
            return;
        }
        bytes += done;
        n -= static_cast<size_t>(done);
    }
}

void ox_doc_flush(t_doc *doc)
{
    if (doc->buf != nullptr)
        ox_write_all(doc, doc->buf, doc->len);
    doc->len = 0;
}

// The line and its "\n" join the document.
void ox_doc_add(t_doc *doc, const char *line)
{
    const size_t n = ox_strlen(line);

    if (doc->buf != nullptr && doc->len + n + 1 > kChunk)
        ox_doc_flush(doc);
    if (doc->buf == nullptr || n + 1 > kChunk) {
        ox_write_all(doc, line, n);
        ox_write_all(doc, "\n", 1);
        return;
    }
    ox_strncpy(doc->buf + doc->len, line, n);
    doc->buf[doc->len + n] = '\n';
    doc->len += n + 1;
}

// Without a terminal there is no prompt, and nothing past the line is taken
// from standard input: the shell reads on after the delimiter.
char *ox_doc_line(void)
{
    if (ox_interactive())
        return readline("> ");
    return ox_read_line(0);
}

} // namespace

int *ox_get_heredoc(void)
{
    static int heredoc = 0;

    return &heredoc;
}

// Runs in the child. 0, or 1 when the document could not be written whole.
int ox_heredoc_creator(const char *stop, int fd)
{
    t_doc doc = {fd, static_cast<char *>(malloc(kChunk)), 0, 0};
    char *line = ox_doc_line();

    while (line != nullptr && ox_strcmp(line, stop) != 0) {
        ox_doc_add(&doc, line);
        free(line);
        line = ox_doc_line();
    }
    free(line);
    // The shell reads on from the line after the delimiter.
    ox_input_sync();
    ox_doc_flush(&doc);
    free(doc.buf);
    return doc.failed;
}

// The document lives in an anonymous in-memory file rather than a pipe, so
// that no size makes the child wait for a reader that only comes after it.
int ox_heredoc(const char *stop)
{
    const int fd = memfd_create("heredoc", MFD_CLOEXEC);

    if (fd == -1)
        return kNoFd;
    const t_child reader = {0, 1, nullptr, nullptr, nullptr};
    const pid_t pid = ox_fork(&reader, kFork, nullptr);
    if (pid == -1) {
        close(fd);
        return kNoFd;
    }
    // In the child: read the document, then end; never back into the shell.
    if (pid == 0)
        _exit(ox_heredoc_creator(stop, fd));
    *ox_get_heredoc() = pid;
    ox_wait(pid);
    *ox_get_heredoc() = 0;
    if (lseek(fd, 0, SEEK_SET) == -1) {
        close(fd);
        return kNoFd;
    }
    return fd;
}
