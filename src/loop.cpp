// The read loop's side: the next line, with its prompt, and whether the
// working directory can still be read.
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins/builtins.h"
#include "edit.h"
#include "history.h"
#include "options.h"
#include "process.h"
#include "reader.h"
#include "shell.h"

namespace
{

// Why the last null line came: the end of input, or a failure.
int g_input_failed = 0;

// The directory last read whole by getcwd, and when it was last looked at.
dev_t g_cwd_dev = 0;
ino_t g_cwd_ino = 0;
bool g_cwd_known = false;
unsigned long g_cwd_moves = 0;
unsigned long g_cwd_children = 0;
long long g_cwd_seen_ms = 0;

// Another process may remove the directory at any time: it is looked at
// again at least this often, besides after anything the shell did to it.
constexpr long long kCwdCheckMs = 10;

long long ox_now_ms(void)
{
    struct timespec now;
    // The coarse clock is read without entering the kernel.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Without a prompt, the working directory's text is not needed before each
// line, only whether it can still be read: a removed directory has no links
// left. A system call before every line would cost more than most lines, so
// it is looked at after a child has run or a cd, and otherwise every
// kCwdCheckMs; getcwd is asked again, and its message written, only when the
// directory is another one than last time, or cannot be looked at. 1 when it
// can be read.
int ox_cwd_readable(void)
{
    const long long now = ox_now_ms();
    if (g_cwd_known && g_cwd_moves == ox_cd_moves() && g_cwd_children == ox_children_started() &&
        now - g_cwd_seen_ms < kCwdCheckMs)
        return 1;
    g_cwd_moves = ox_cd_moves();
    g_cwd_children = ox_children_started();
    g_cwd_seen_ms = now;
    struct stat st;
    if (g_cwd_known && stat(".", &st) == 0 && st.st_nlink > 0 && st.st_dev == g_cwd_dev &&
        st.st_ino == g_cwd_ino)
        return 1;
    char *pwd = get_pwd(2);
    if (pwd == nullptr)
        return 0;
    free(pwd);
    g_cwd_known = stat(".", &st) == 0;
    g_cwd_dev = st.st_dev;
    g_cwd_ino = st.st_ino;
    return 1;
}

// The working directory followed by "$ ", owned by the caller; null after
// the message when it cannot be had. The directory's name is shown as the
// terminal must see it: a control character in it would drive the terminal.
char *ox_prompt(void)
{
    char *pwd = get_pwd(2);
    if (pwd == nullptr)
        return nullptr;
    char *shown = ox_visible(pwd);
    free(pwd);
    char *prompt = shown != nullptr ? ox_strmerger(2, shown, "$ ") : nullptr;
    free(shown);
    if (prompt == nullptr)
        ox_malloc_failed();
    return prompt;
}

} // namespace

int ox_user_input_failed(void)
{
    return g_input_failed;
}

char *ox_get_user_input(void)
{
    g_input_failed = 1;
    if (!ox_interactive()) {
        if (ox_prompts_on_stderr()) {
            char *prompt = ox_prompt();
            if (prompt == nullptr)
                return nullptr;
            ox_prompt_on_stderr(prompt);
            free(prompt);
        } else if (!ox_cwd_readable()) {
            return nullptr;
        }
        char *line = ox_read_line(ox_script_fd());
        g_input_failed = line == nullptr && ox_input_failed() != 0;
        if (line != nullptr)
            ox_echo_input(line);
        else if (!g_input_failed)
            ox_prompt_on_stderr("\n");
        return line;
    }
    char *prompt = ox_prompt();
    if (prompt == nullptr)
        return nullptr;
    g_input_failed = 0;
    char *line = ox_edit_line(prompt);
    if (line == nullptr && ox_edit() == nullptr)
        g_input_failed = ox_input_failed() != 0;
    // Ctrl-D: whoever prints next (the parent's prompt) starts on a line of
    // its own. No message: standard error stays silent.
    if (line == nullptr && !g_input_failed)
        ox_putchar_fd('\n', 1);
    if (line != nullptr && ox_strcmp(line, "") != 0)
        ox_history_add(line);
    if (line != nullptr)
        ox_echo_input(line);
    free(prompt);
    return line;
}
