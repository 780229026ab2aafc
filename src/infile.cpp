// Input redirection: the line's one input, for its first command.
#include <cstdlib>
#include <unistd.h>

#include "line.h"
#include "redir.h"

namespace
{

// The descriptor of the file named by operand, unquoted, open for reading;
// else kNoFd after the message (the variant adds a second line), or
// kRejected when memory runs out.
int ox_operand_open(const char *line, const t_word *operand)
{
    char *name = ox_word_dup(line, operand);
    if (name == nullptr) {
        ox_malloc_failed();
        return kRejected;
    }
    const int fd = ox_file_open_readable(ox_quote_remover(name));
    free(name);
    if (ox_variant() && fd == kNoFd)
        ox_eprintf("tindle: %s: must be followed by an infile\n", "<");
    return fd;
}

// Index of the line's last input redirection (with an operand), or -1.
ssize_t ox_last_input(const char *line, const t_word *words)
{
    ssize_t last = -1;
    for (size_t i = 0; words[i].len != 0 && words[i + 1].len != 0; i++) {
        if (ox_is_redirection(line, &words[i], '<')) {
            last = static_cast<ssize_t>(i);
            i++;
        }
    }
    return last;
}

// 1 when every "<" and "<<" has an operand and every "<" file can be read;
// else 0 after the message, or kInterrupted when Ctrl-C ended an open.
// Delimiters are not files and are not tested. Each file is opened once:
// the last input's descriptor, when it is a "<", is kept in *kept for the
// command; the others are closed again.
int ox_infile_is_valid(const char *line, const t_word *words, int *kept)
{
    int valid = 1;

    *kept = kNoFd;
    const ssize_t last = ox_last_input(line, words);
    for (size_t i = 0; words[i].len != 0 && valid == 1; i++) {
        if (!ox_is_redirection(line, &words[i], '<'))
            continue;
        if (ox_no_operand(line, &words[i + 1])) {
            valid = ox_no_target(line, &words[i], "infile");
        } else if (ox_word_is(line, &words[i], "<")) {
            const int fd = ox_operand_open(line, &words[i + 1]);
            valid = fd == kInterrupted ? kInterrupted : fd >= 0;
            if (fd >= 0 && static_cast<ssize_t>(i) == last)
                *kept = fd;
            else if (fd >= 0)
                close(fd);
        }
    }
    if (valid != 1)
        ox_close_line_fd(kept);
    return valid;
}

// Reads (or, with drop, reads and drops) the document of the "<<" at op,
// with its delimiter as written: the word itself, ended in place for the
// time of the reading, so that no copy can fail for want of memory.
int ox_read_doc(char *line, const t_word *op, int drop)
{
    char *stop = line + op[1].start;
    char *end = stop + op[1].len;
    const char saved = *end;
    *end = '\0';
    int fd = kNoFd;
    if (drop)
        ox_heredoc_skip(stop);
    else
        fd = ox_heredoc(stop);
    *end = saved;
    return fd;
}

// Reads every here-document in turn, even one that a later input replaces,
// and keeps only the last input open: a document, or the file the check
// opened (kept). kDocFailed when a document could not be had, after which
// the later ones are read and dropped. kept is closed then.
int ox_get_infile(char *line, const t_word *words, int kept)
{
    int fd = kStdin;
    int failed = 0;

    const ssize_t last = ox_last_input(line, words);
    for (size_t i = 0; words[i].len != 0 && words[i + 1].len != 0; i++) {
        if (!ox_is_redirection(line, &words[i], '<'))
            continue;
        ox_close_line_fd(&fd);
        if (ox_word_is(line, &words[i], "<<")) {
            fd = ox_read_doc(line, &words[i], failed);
            failed |= fd == kDocFailed;
        } else if (static_cast<ssize_t>(i) == last) {
            fd = kept;
            kept = kNoFd;
        }
        i++;
    }
    ox_close_line_fd(&kept);
    if (failed)
        ox_close_line_fd(&fd);
    return failed ? kDocFailed : fd;
}

// Checks, reads the documents and opens, then cuts, all on one word table:
// the line does not change before the cut. A rejection comes before any
// document is read.
int ox_infile_words(char *line, t_word *words)
{
    int kept;
    const int valid = ox_infile_is_valid(line, words, &kept);
    if (valid == kInterrupted)
        return kInterrupted;
    if (!valid)
        return kRejected;
    const int fd = ox_get_infile(line, words, kept);
    if (fd != kDocFailed)
        ox_cut_words(line, '<', words);
    return fd;
}

} // namespace

// Walks the line's words without a table of them, which could fail for
// want of memory and leave the documents to be read as commands.
void ox_skip_heredocs(char *line)
{
    t_word prev = {0, 0};
    size_t pos = 0;
    for (;;) {
        while (ox_is_blank(line[pos]))
            pos++;
        if (line[pos] == '\0')
            return;
        int state = 0;
        const size_t start = pos;
        pos = ox_scan_to(line, pos, ' ', &state);
        const t_word op[2] = {prev, {start, pos - start}};
        if (ox_word_is(line, &op[0], "<<") && !ox_no_operand(line, &op[1])) {
            ox_read_doc(line, op, 1);
            prev = {0, 0};
            continue;
        }
        prev = op[1];
    }
}

int ox_infile(t_data *data, char *line)
{
    (void)data;
    // Without a '<' anywhere there is nothing to check, open or cut.
    if (ox_strchr(line, '<') == nullptr)
        return kStdin;
    t_word *words = ox_words(line);
    if (words == nullptr) {
        ox_malloc_failed();
        return kRejected;
    }
    const int fd = ox_infile_words(line, words);
    free(words);
    return fd;
}
