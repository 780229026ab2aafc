#include <cstdlib>
#include <unistd.h>

#include "cmds.h"
#include "line.h"

namespace
{

// Appends len fresh commands to the empty list cmds. 1 when memory runs
// out; the part made so far stays in the list.
int ox_cmds_init(t_list **cmds, size_t len)
{
    t_list **tail = cmds;

    for (size_t i = 0; i < len; i++) {
        t_cmd *cmd = static_cast<t_cmd *>(ox_calloc(1, sizeof(t_cmd)));
        t_list *node = static_cast<t_list *>(ox_calloc(1, sizeof(t_list)));
        if (cmd == nullptr || node == nullptr) {
            free(cmd);
            free(node);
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
// last. 1 when memory runs out.
int ox_cmds_prep(t_list **cmds, const char *line, int infile, int outfile)
{
    *cmds = nullptr;
    if (ox_cmds_init(cmds, ox_seglen_quoted(line, '|')) != 0)
        return 1;
    if (*cmds == nullptr)
        return 0;
    static_cast<t_cmd *>((*cmds)->content)->fd_in = infile;
    ox_last_cmd(*cmds)->fd_out = outfile;
    return 0;
}

// The one way out of a failed build: the list and its holder go, but the
// line's descriptors stay the caller's (-1 is put back in their places, so
// that the deleter does not close them). Null.
t_list **ox_cmds_drop(t_list **cmds, int infile, int outfile)
{
    for (t_list *node = *cmds; node != nullptr; node = node->next) {
        t_cmd *cmd = static_cast<t_cmd *>(node->content);
        if (cmd->fd_in == infile)
            cmd->fd_in = kNoFd;
        if (cmd->fd_out == outfile)
            cmd->fd_out = kNoFd;
    }
    ox_lstclear(cmds, ox_cmddel);
    free(cmds);
    return nullptr;
}

// Gives each command the expanded, unquoted words of its segment. 1 on
// failure; the list is the caller's to drop.
int ox_cmds_fill(t_data *data, t_list **cmds, const char *line)
{
    // A line without '|' is its own only segment: its words are split from
    // it directly, without a copy of it first.
    if (*cmds != nullptr && ox_strchr(line, '|') == nullptr) {
        char **args = ox_split_quoted(line, ' ');
        if (ox_cmd_filler(data, *cmds, args) == 0)
            return 0;
        ox_freer_tab_ultimate(1, args);
        return 1;
    }
    char **tab = ox_split_quoted(line, '|');

    if (tab == nullptr)
        return 1;
    t_list *node = *cmds;
    for (size_t i = 0; tab[i] != nullptr && node != nullptr; i++) {
        char **args = ox_split_quoted(tab[i], ' ');
        if (ox_cmd_filler(data, node, args) != 0) {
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
    if (ox_cmds_prep(cmds, line, infile, outfile) != 0 || ox_cmds_fill(data, cmds, line) != 0)
        return ox_cmds_drop(cmds, infile, outfile);
    if (*cmds == nullptr) {
        // No command holds the line's descriptors: they end here.
        ox_close_line_fd(&infile);
        ox_close_line_fd(&outfile);
    }
    return cmds;
}
