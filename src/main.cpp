#include <cstdlib>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

#include "complete.h"
#include "env.h"
#include "history.h"
#include "process.h"
#include "reader.h"
#include "shell.h"
#include "signals.h"

int main(int ac, char **av, char **env)
{
    (void)ac;
    (void)av;
    t_data data = {nullptr, 0, nullptr};

    ox_process_init();
    ox_reader_init(isatty(0));
    ox_keys_init(ox_interactive());
    ox_gen_exit_code_var(&data);
    data.env = init_env(env);
    if (data.env == nullptr) {
        free(data.exit_code_str);
        return 1;
    }
    if (ox_interactive()) {
        ox_history_init(data.env);
        ox_complete_init(data.env);
    }
    char *line = ox_get_user_input();
    while (line != nullptr) {
        const int r = ox_tindle(&data, line);
        free(line);
        if (r == 1)
            break;
        line = ox_get_user_input();
    }
    if (line == nullptr && ox_user_input_failed())
        ox_fail(&data);
    // Whoever reads the input after the shell starts behind its last line.
    ox_input_sync();
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    rl_clear_history();
    return data.exit_code;
}
