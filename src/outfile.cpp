// Output redirection: the line's one output, for its last command.
#include <unistd.h>

#include "line.h"
#include "redir.h"

namespace
{

constexpr int kStdout = 1;

int ox_is_redirection(const char *word)
{
    return word[0] == '>';
}

// 1 when every ">" and ">>" names a target; else 0 after the message.
int ox_outfile_is_valid(const char *line)
{
    char **tab = ox_split_quoted(line, ' ');

    if (tab == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return 0;
    }
    for (size_t i = 0; tab[i] != nullptr; i++) {
        if (ox_is_redirection(tab[i]) &&
            (tab[i + 1] == nullptr || ox_contain_only_str(tab[i + 1], "| <>"))) {
            ox_eprintf("tindle: %s: must be followed by an outfile\n", tab[i]);
            ox_freer_tab(tab);
            return 0;
        }
    }
    ox_freer_tab(tab);
    return 1;
}

// Opens every target in turn, so each is created or truncated, and keeps only
// the last one open. kRejected only when the word table cannot be made.
int ox_get_outfile(const char *line)
{
    char **tab = ox_split_quoted(line, ' ');
    int fd = kStdout;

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
        const char *name = ox_quote_remover(tab[i + 1]);
        if (ox_strcmp(tab[i], ">>") == 0)
            fd = ox_file_is_appendable(name);
        else
            fd = ox_file_is_writable(name);
        i++;
    }
    ox_freer_tab(tab);
    return fd;
}

// 1 when the word table cannot be made (the line is left as it was).
int ox_remove_outfile(char *line)
{
    return ox_cut_redirections(line, '>');
}

} // namespace

int ox_outfile(t_data *data, char *line)
{
    if (!ox_outfile_is_valid(line)) {
        data->exit_code = 2;
        return kRejected;
    }
    const int fd = ox_get_outfile(line);
    if (fd == kRejected)
        return kRejected;
    ox_remove_outfile(line);
    return fd;
}
