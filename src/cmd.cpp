#include <cstdlib>
#include <unistd.h>

#include "cmds.h"
#include "line.h"

int ox_cmd_filler(t_data *data, t_list *element, char **args)
{
    if (args == nullptr)
        return 1;
    for (size_t i = 0; args[i] != nullptr; i++) {
        // A word without '$' expands to a copy of itself: keep it instead.
        if (ox_strchr(args[i], '$') != nullptr) {
            char *temp = ox_env_filler(data, args[i]);
            if (temp == nullptr)
                return 1;
            free(args[i]);
            args[i] = temp;
        }
        ox_quote_remover(args[i]);
    }
    t_cmd *cmd = static_cast<t_cmd *>(element->content);
    cmd->args = args;
    cmd->executable = args[0];
    return 0;
}

// executable is released only when it is a path of its own, not args[0].
void ox_cmddel(void *ptr)
{
    t_cmd *cmd = static_cast<t_cmd *>(ptr);

    if (cmd == nullptr)
        return;
    if (cmd->executable != nullptr && (cmd->args == nullptr || cmd->executable != cmd->args[0]))
        free(cmd->executable);
    cmd->executable = nullptr;
    ox_freer_tab_ultimate(1, cmd->args);
    cmd->args = nullptr;
    ox_close_line_fd(&cmd->fd_in);
    ox_close_line_fd(&cmd->fd_out);
    free(cmd);
}
