// Output redirection: the line's one output, for its last command.
#include <cstdlib>
#include <unistd.h>

#include "line.h"
#include "redir.h"

namespace
{

// 1 when every ">" and ">>" names a target; else 0 after the message.
int ox_outfile_is_valid(const char *line, const t_word *words)
{
    int valid = 1;

    for (size_t i = 0; words[i].len != 0 && valid; i++)
        if (ox_is_redirection(line, &words[i], '>') && ox_no_operand(line, &words[i + 1]))
            valid = ox_no_target(line, &words[i], "outfile");
    return valid;
}

// Opens every target in turn, so each is created or truncated, and keeps only
// the last one open. kRejected only when memory runs out; kInterrupted stops
// at the target whose open Ctrl-C ended.
int ox_get_outfile(const char *line, const t_word *words)
{
    int fd = kStdout;

    for (size_t i = 0; words[i].len != 0 && words[i + 1].len != 0; i++) {
        if (!ox_is_redirection(line, &words[i], '>'))
            continue;
        ox_close_line_fd(&fd);
        char *name = ox_word_dup(line, &words[i + 1]);
        if (name == nullptr) {
            ox_malloc_failed();
            return kRejected;
        }
        ox_quote_remover(name);
        if (ox_word_is(line, &words[i], ">>"))
            fd = ox_file_is_appendable(name);
        else
            fd = ox_file_is_writable(name);
        free(name);
        if (fd == kInterrupted)
            return fd;
        i++;
    }
    return fd;
}

// Checks, opens, then cuts, all on one word table: the line does not change
// before the cut.
int ox_outfile_words(char *line, t_word *words)
{
    if (!ox_outfile_is_valid(line, words))
        return kRejected;
    const int fd = ox_get_outfile(line, words);
    if (fd != kRejected && fd != kInterrupted)
        ox_cut_words(line, '>', words);
    return fd;
}

} // namespace

int ox_outfile(t_data *data, char *line)
{
    (void)data;
    // Without a '>' anywhere there is nothing to check, open or cut.
    if (ox_strchr(line, '>') == nullptr)
        return kStdout;
    t_word *words = ox_words(line);
    if (words == nullptr) {
        ox_malloc_failed();
        return kRejected;
    }
    const int fd = ox_outfile_words(line, words);
    free(words);
    return fd;
}
