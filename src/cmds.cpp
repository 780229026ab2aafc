#include <cstdlib>
#include <unistd.h>

#include "cmds.h"
#include "line.h"

namespace
{

// Appends len fresh commands to the empty list cmds. 1, with the part made
// so far released, when memory runs out.
int ox_cmds_init(t_list **cmds, size_t len)
{
    t_list **tail = cmds;

    for (size_t i = 0; i < len; i++) {
        t_cmd *cmd = static_cast<t_cmd *>(ox_calloc(1, sizeof(t_cmd)));
        t_list *node = static_cast<t_list *>(ox_calloc(1, sizeof(t_list)));
        if (cmd == nullptr || node == nullptr) {
            free(cmd);
            free(node);
            ox_lstclear(cmds, ox_cmddel);
            return 1;
        }
        cmd->fd_in = kNoFd;
        cmd->fd_out = kNoFd;
        node->content = cmd;
        *tail = node;
        tail = &node->next;
    }
    return 0;
}

t_cmd *ox_last_cmd(t_list *first)
{
    while (first->next != nullptr)
        first = first->next;
    return static_cast<t_cmd *>(first->content);
}

// One command per segment of line, infile in the first and outfile in the
// last. 1 when memory runs out; the holder is then released too.
int ox_cmds_prep(t_list **cmds, const char *line, int infile, int outfile)
{
    *cmds = nullptr;
    if (ox_cmds_init(cmds, ox_seglen_quoted(line, '|')) != 0) {
        free(cmds);
        return 1;
    }
    if (*cmds == nullptr)
        return 0;
    static_cast<t_cmd *>((*cmds)->content)->fd_in = infile;
    ox_last_cmd(*cmds)->fd_out = outfile;
    return 0;
}

// Releases the list but leaves the line's descriptors to the caller.
void ox_cmds_drop(t_list **cmds)
{
    if (*cmds != nullptr) {
        static_cast<t_cmd *>((*cmds)->content)->fd_in = kNoFd;
        ox_last_cmd(*cmds)->fd_out = kNoFd;
    }
    ox_lstclear(cmds, ox_cmddel);
}

// Gives each command the expanded, unquoted words of its segment. 1 on
// failure, with the list released and the line's descriptors left open.
int ox_cmds_fill(t_data *data, t_list **cmds, const char *line)
{
    char **tab = ox_split_quoted(line, '|');

    if (tab == nullptr) {
        ox_cmds_drop(cmds);
        return 1;
    }
    t_list *node = *cmds;
    for (size_t i = 0; tab[i] != nullptr && node != nullptr; i++) {
        char **args = ox_split_quoted(tab[i], ' ');
        if (ox_cmd_filler(data, node, args) != 0) {
            ox_cmds_drop(cmds);
            ox_freer_tab_ultimate(2, args, tab);
            return 1;
        }
        node = node->next;
    }
    ox_freer_tab(tab);
    return 0;
}

} // namespace

t_list **ox_parse_cmds(t_data *data, const char *line, int infile, int outfile)
{
    t_list **cmds = static_cast<t_list **>(ox_calloc(1, sizeof(t_list *)));

    if (cmds == nullptr)
        return nullptr;
    if (ox_cmds_prep(cmds, line, infile, outfile) != 0)
        return nullptr;
    if (ox_cmds_fill(data, cmds, line) != 0) {
        free(cmds);
        return nullptr;
    }
    if (*cmds == nullptr) {
        // No command holds the line's descriptors: they end here.
        if (infile > 2)
            close(infile);
        if (outfile > 2)
            close(outfile);
    }
    return cmds;
}
