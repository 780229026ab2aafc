// Input redirection: the line's one input, for its first command.
#include <fcntl.h>
#include <unistd.h>

#include "line.h"
#include "redir.h"

namespace
{

constexpr int kStdin = 0;

int ox_is_redirection(const char *word)
{
    return word[0] == '<';
}

// 1 when every "<" and "<<" has an operand and every "<" file can be read;
// else 0 after the message. Delimiters are not files and are not tested.
int ox_infile_is_valid(const char *line)
{
    char **tab = ox_split_quoted(line, ' ');

    if (tab == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return 0;
    }
    for (size_t i = 0; tab[i] != nullptr; i++) {
        if (!ox_is_redirection(tab[i]))
            continue;
        if (tab[i + 1] == nullptr || ox_contain_only_str(tab[i + 1], "| <>")) {
            ox_eprintf("tindle: %s: must be followed by an infile\n", tab[i]);
            ox_freer_tab(tab);
            return 0;
        }
        if (ox_strcmp(tab[i], "<") == 0 && !ox_file_is_readable(ox_quote_remover(tab[i + 1]))) {
#ifdef TINDLE_VARIANT
            ox_eprintf("tindle: %s: must be followed by an infile\n", tab[i]);
#endif
            ox_freer_tab(tab);
            return 0;
        }
    }
    ox_freer_tab(tab);
    return 1;
}

// Opens every input in turn and keeps only the last one open; every
// here-document is read, even one that a later input replaces. kRejected only
// when the word table cannot be made (then no document has been read).
int ox_get_infile(const char *line)
{
    char **tab = ox_split_quoted(line, ' ');
    int fd = kStdin;

    if (tab == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return kRejected;
    }
    for (size_t i = 0; tab[i] != nullptr && tab[i + 1] != nullptr; i++) {
        if (!ox_is_redirection(tab[i]))
            continue;
        if (fd > 2) {
            close(fd);
            fd = kNoFd;
        }
        if (ox_strcmp(tab[i], "<<") == 0)
            fd = ox_heredoc(tab[i + 1]);
        else
            fd = open(ox_quote_remover(tab[i + 1]), O_RDONLY | O_CLOEXEC);
        i++;
    }
    ox_freer_tab(tab);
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
