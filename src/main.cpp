#include <csignal>
#include <cstdlib>

#include <readline/history.h>
#include <readline/readline.h>

#include "env.h"
#include "shell.h"

int main(int ac, char **av, char **env)
{
    (void)ac;
    (void)av;
    t_data data = {nullptr, 0, nullptr};

    signal(SIGINT, ox_ctrlc);
    signal(SIGQUIT, ox_quit);
    ox_gen_exit_code_var(&data);
    data.env = init_env(env);
    if (data.env == nullptr) {
        free(data.exit_code_str);
        return 1;
    }
    // Our handlers draw the prompt themselves; Readline must not echo ^C first.
    rl_catch_signals = 0;
    char *line = ox_get_user_input();
    while (line != nullptr) {
        const int r = ox_tindle(&data, line);
        free(line);
        if (r == 1)
            break;
        line = ox_get_user_input();
    }
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    rl_clear_history();
    return data.exit_code;
}
