#include <cstdlib>
#include <unistd.h>

#include "complete.h"
#include "edit.h"
#include "env.h"
#include "history.h"
#include "invocation.h"
#include "options.h"
#include "process.h"
#include "reader.h"
#include "shell.h"
#include "signals.h"
#include "source.h"
#include "terminal.h"

namespace
{

// The line being run. A group's child copy of the shell ends inside the run
// and never comes back here to free it; kept in memory, not only in a
// register the child's path may reuse, the line is still held when that copy
// exits, and a memory checker does not report it lost.
char *g_line = nullptr;

// Reads and runs the lines until the input ends or a line ends the shell.
void ox_read_loop(t_data *data, const t_invocation *how)
{
    g_line = ox_get_user_input();
    // A script that names its interpreter on its first line: #!/usr/bin/env tindle.
    if (how->file != nullptr && g_line != nullptr && g_line[0] == '#' && g_line[1] == '!') {
        free(g_line);
        g_line = ox_get_user_input();
    }
    while (g_line != nullptr) {
        const int r = ox_tindle(data, g_line);
        free(g_line);
        g_line = nullptr;
        if (r == 1 || (ox_options()->errexit && data->exit_code != 0))
            return;
        g_line = ox_get_user_input();
    }
    if (ox_user_input_failed())
        ox_fail(data);
}

} // namespace

int main(int ac, char **av, char **env)
{
    t_data data = {nullptr, 0, nullptr};
    t_invocation how;

    ox_process_init();
    const int done = ox_invocation(ac, av, &how);
    if (done >= 0)
        return done;
    int script_fd = 0;
    if (how.file != nullptr) {
        const int failed = ox_open_script(how.file, &script_fd);
        if (failed >= 0)
            return failed;
    }
    const t_options *opt = ox_options();
    const int terminal = isatty(0);
    // A text or a file is a script even when standard input is a terminal.
    ox_source_set(how.text, script_fd, terminal, opt->interactive, opt->verbose);
    const t_source *in = ox_source();
    ox_keys_init(in->reads_terminal, opt->interactive);
    ox_source_editor(ox_edit() != nullptr);
    if (terminal && (in->reads_terminal || opt->interactive))
        ox_terminal_take();
    ox_gen_exit_code_var(&data);
    data.env = init_env(env);
    if (data.env != nullptr) {
        if (in->reads_terminal) {
            ox_history_init(data.env);
            ox_complete_init(data.env);
        }
        ox_read_loop(&data, &how);
        // Whoever reads the input after the shell starts behind its last line.
        ox_input_sync();
        ox_source_close();
        env_strs_drop();
        ox_lstclear(data.env, env_del);
        free(data.env);
        // Only a terminal session has a history: elsewhere the call would only
        // fault Readline's pages in.
        if (in->reads_terminal) {
            ox_history_end();
            ox_edit_clear_history();
        }
    } else {
        data.exit_code = 1;
    }
    free(data.exit_code_str);
    ox_terminal_give_back();
    return data.exit_code;
}
