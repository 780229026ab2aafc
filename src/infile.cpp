// Input redirection: the line's one input, for its first command.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "line.h"
#include "redir.h"

namespace
{

constexpr int kStdin = 0;

// Writes the message naming the operator word; 0.
int ox_no_infile(const char *line, const t_word *op)
{
    char *name = ox_word_dup(line, op);
    if (name == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return 0;
    }
    ox_eprintf("tindle: %s: must be followed by an infile\n", name);
    free(name);
    return 0;
}

// 1 when the file named by operand, unquoted, can be read; else 0 after the
// message (the variant adds a second line).
int ox_operand_is_readable(const char *line, const t_word *operand)
{
    char *name = ox_word_dup(line, operand);
    if (name == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return 0;
    }
    const int readable = ox_file_is_readable(ox_quote_remover(name));
    free(name);
#ifdef TINDLE_VARIANT
    if (!readable)
        ox_eprintf("tindle: %s: must be followed by an infile\n", "<");
#endif
    return readable;
}

// 1 when every "<" and "<<" has an operand and every "<" file can be read;
// else 0 after the message. Delimiters are not files and are not tested.
int ox_infile_is_valid(const char *line)
{
    t_word *words = ox_words(line);
    int valid = 1;

    if (words == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return 0;
    }
    for (size_t i = 0; words[i].len != 0 && valid; i++) {
        if (!ox_is_redirection(line, &words[i], '<'))
            continue;
        if (ox_no_operand(line, &words[i + 1]))
            valid = ox_no_infile(line, &words[i]);
        else if (ox_word_is(line, &words[i], "<"))
            valid = ox_operand_is_readable(line, &words[i + 1]);
    }
    free(words);
    return valid;
}

// Opens one input: the file, or the here-document with its delimiter as
// written. kRejected when memory runs out.
int ox_open_input(const char *line, const t_word *op, const t_word *operand)
{
    char *word = ox_word_dup(line, operand);
    if (word == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return kRejected;
    }
    int fd;
    if (ox_word_is(line, op, "<<"))
        fd = ox_heredoc(word);
    else
        fd = open(ox_quote_remover(word), O_RDONLY | O_CLOEXEC);
    free(word);
    return fd;
}

// Opens every input in turn and keeps only the last one open; every
// here-document is read, even one that a later input replaces. kRejected only
// when memory runs out (when the word table fails, no document has been read).
int ox_get_infile(const char *line)
{
    t_word *words = ox_words(line);
    int fd = kStdin;

    if (words == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return kRejected;
    }
    for (size_t i = 0; words[i].len != 0 && words[i + 1].len != 0 && fd != kRejected; i++) {
        if (!ox_is_redirection(line, &words[i], '<'))
            continue;
        if (fd > 2) {
            close(fd);
            fd = kNoFd;
        }
        fd = ox_open_input(line, &words[i], &words[i + 1]);
        i++;
    }
    free(words);
    return fd;
}

// 1 when the word table cannot be made (the line is left as it was).
int ox_remove_infile(char *line)
{
    return ox_cut_redirections(line, '<');
}

} // namespace

int ox_infile(t_data *data, char *line)
{
    // Without a '<' anywhere there is nothing to check, open or cut.
    if (ox_strchr(line, '<') == nullptr)
        return kStdin;
    if (!ox_infile_is_valid(line)) {
        data->exit_code = 2;
        return kRejected;
    }
    const int fd = ox_get_infile(line);
    if (fd == kRejected)
        return kRejected;
    ox_remove_infile(line);
    return fd;
}
