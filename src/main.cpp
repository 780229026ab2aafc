#include <cstdlib>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

#include "complete.h"
#include "env.h"
#include "history.h"
#include "invocation.h"
#include "process.h"
#include "reader.h"
#include "shell.h"
#include "signals.h"

int main(int ac, char **av, char **env)
{
    t_data data = {nullptr, 0, nullptr};
    t_invocation how;

    ox_process_init();
    const int done = ox_invocation(ac, av, &how);
    if (done >= 0)
        return done;
    if (how.file != nullptr) {
        const int failed = ox_open_script(how.file);
        if (failed >= 0)
            return failed;
    }
    if (how.text != nullptr)
        ox_reader_script_text(how.text, ox_strlen(how.text));
    // A text or a file is a script even when standard input is a terminal.
    ox_reader_init(how.text == nullptr && how.file == nullptr && isatty(0));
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
    // A script that names its interpreter on its first line: #!/usr/bin/env tindle.
    if (how.file != nullptr && line != nullptr && line[0] == '#' && line[1] == '!') {
        free(line);
        line = ox_get_user_input();
    }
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
    ox_reader_close();
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    // Only a terminal session has a history: elsewhere the call would only
    // fault Readline's pages in.
    if (ox_interactive())
        rl_clear_history();
    return data.exit_code;
}
