#include <csignal>
#include <cstdlib>

#include <readline/history.h>
#include <readline/readline.h>

#include "env.h"
#include "shell.h"

namespace
{

// The key handlers redraw through Readline too. Landing inside one of
// Readline's own redraws, they would find its stream half flushed and its
// screen state half updated, and write the typed text a second time.
void ox_redisplay_unshared(void)
{
    sigset_t keys;
    sigset_t old;

    sigemptyset(&keys);
    sigaddset(&keys, SIGINT);
    sigaddset(&keys, SIGQUIT);
    sigprocmask(SIG_BLOCK, &keys, &old);
    rl_redisplay();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

int main(int ac, char **av, char **env)
{
    (void)ac;
    (void)av;
    t_data data = {nullptr, 0, nullptr};

    signal(SIGINT, ox_ctrlc);
    signal(SIGQUIT, ox_quit);
    // An ignored SIGCHLD, inherited from whoever started us, would have the
    // kernel reap our children before waitpid could read their status.
    signal(SIGCHLD, SIG_DFL);
    ox_gen_exit_code_var(&data);
    data.env = init_env(env);
    if (data.env == nullptr) {
        free(data.exit_code_str);
        return 1;
    }
    // Our handlers draw the prompt themselves; Readline must not echo ^C first.
    rl_catch_signals = 0;
    rl_redisplay_function = ox_redisplay_unshared;
    char *line = ox_get_user_input();
    while (line != nullptr) {
        const int r = ox_tindle(&data, line);
        free(line);
        if (r == 1)
            break;
        line = ox_get_user_input();
    }
    // Whoever reads the input after the shell starts behind its last line.
    ox_input_sync();
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    rl_clear_history();
    return data.exit_code;
}
