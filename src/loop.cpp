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
#include "shell.h"
#include "source.h"

namespace
{

// Why the last null line came: the end of input, or a failure.
int g_input_failed = 0;

// The directory last read whole by getcwd, and when it was last looked at:
// after how many moves of cd and children, and at what time.
struct s_cwd_seen {
    dev_t dev;
    ino_t ino;
    bool known;
    unsigned long moves;
    unsigned long children;
    long long ms;
};
typedef s_cwd_seen t_cwd_seen;
t_cwd_seen g_cwd = {0, 0, false, 0, 0, 0};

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
    if (g_cwd.known && g_cwd.moves == ox_cd_moves() && g_cwd.children == ox_children_started() &&
        now - g_cwd.ms < kCwdCheckMs)
        return 1;
    g_cwd.moves = ox_cd_moves();
    g_cwd.children = ox_children_started();
    g_cwd.ms = now;
    struct stat st;
    if (g_cwd.known && stat(".", &st) == 0 && st.st_nlink > 0 && st.st_dev == g_cwd.dev &&
        st.st_ino == g_cwd.ino)
        return 1;
    char *pwd = get_pwd(2);
    if (pwd == nullptr)
        return 0;
    free(pwd);
    g_cwd.known = stat(".", &st) == 0;
    g_cwd.dev = st.st_dev;
    g_cwd.ino = st.st_ino;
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
    const t_source *in = ox_source();
    g_input_failed = 1;
    char *prompt = nullptr;
    if (in->prompts) {
        prompt = ox_prompt();
        if (prompt == nullptr)
            return nullptr;
    } else if (!ox_cwd_readable()) {
        return nullptr;
    }
    char *line = ox_source_line(prompt);
    free(prompt);
    g_input_failed = line == nullptr && ox_source_failed() != 0;
    // At the end (Ctrl-D), whoever prints next (the parent's prompt) starts
    // on a line of its own: a line end where the prompt went, no message.
    if (line == nullptr && !g_input_failed && in->prompts)
        ox_putchar_fd('\n', in->reads_terminal ? 1 : 2);
    if (line != nullptr && in->reads_terminal && ox_strcmp(line, "") != 0)
        ox_history_add(line);
    return line;
}
