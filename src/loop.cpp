#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins/builtins.h"
#include "cmds.h"
#include "edit.h"
#include "execution.h"
#include "history.h"
#include "line.h"
#include "options.h"
#include "process.h"
#include "reader.h"
#include "redir.h"
#include "shell.h"
#include "signals.h"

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
    ox_edit()->redisplay();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The shell's own process: the here-document reader is a child of it that
// keeps its handlers.
pid_t g_shell = 0;

// A redirection stage rejected the line: the variant build ends the shell.
#ifdef TINDLE_VARIANT
constexpr int kRejectedLine = 1;
#else
constexpr int kRejectedLine = 0;
#endif

// Why the last null line came: the end of input, or a failure.
int g_input_failed = 0;

// The directory last read whole by getcwd, and when it was last looked at.
dev_t g_cwd_dev = 0;
ino_t g_cwd_ino = 0;
bool g_cwd_known = false;
bool g_cwd_moved = false;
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
    if (g_cwd_known && !g_cwd_moved && g_cwd_children == ox_children_started() &&
        now - g_cwd_seen_ms < kCwdCheckMs)
        return 1;
    g_cwd_moved = false;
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

// The shell goes on after a rejected line: the documents it did not read
// must not be read as commands. The variant ends there instead.
void ox_drop_documents(const char *line)
{
    if (kRejectedLine == 0)
        ox_skip_heredocs(line);
}

// What one line owns on its way through the stages.
struct s_line {
    char *clean; // the normalised line, cut by the redirection stages
    int infile;  // the line's input and output until the command list holds them
    int outfile;
    t_list **cmds;
    int group; // the line was wrapped in parentheses: it runs in a child copy of the shell
};
typedef s_line t_line;

// The shell ends for a failure of its own. 1.
int ox_failed_line(t_data *data)
{
    ox_fail(data);
    return 1;
}

// The command list and its walk. 0: read the next line; 1: end the shell.
int ox_run_cmds(t_data *data, t_line *run)
{
    run->cmds = ox_parse_cmds(data, run->clean, run->infile, run->outfile);
    if (run->cmds == nullptr)
        return ox_failed_line(data);
    // A line of redirections alone runs nothing, but one that failed is no
    // success either.
    if (*run->cmds == nullptr && (run->infile == kNoFd || run->outfile == kNoFd))
        data->exit_code = 1;
    // The list holds them now.
    run->infile = kNoFd;
    run->outfile = kNoFd;
    return ox_cmds_executor(data, run->cmds) != 0 ? 1 : 0;
}

// A group runs its pipeline in a child copy of the shell, so that what it
// changes (cd, export, exit) stays there; its redirections and documents
// were read here, so that the shell's input goes on from the right place.
// The group's status is the child's. 0.
int ox_run_group(t_data *data, t_line *run)
{
    const t_child copy = {kStdin, kStdout, nullptr, nullptr, nullptr};
    const pid_t pid = ox_fork(&copy, kFork, nullptr);
    if (pid == -1) {
        ox_eprintf("tindle: fork failed: %s\n", ox_strerror(errno));
        data->exit_code = 1;
        return 0;
    }
    // In the child: runs the pipeline and ends; never back into the read loop.
    if (pid == 0) {
        ox_child_keys_default();
        ox_run_cmds(data, run);
        if (run->cmds != nullptr) {
            ox_lstclear(run->cmds, ox_cmddel);
            free(run->cmds);
        }
        ox_child_exit(data->exit_code);
    }
    const int status = ox_wait(pid);
    data->exit_code = status == -1 ? 1 : ox_wait_status(status);
    return 0;
}

// The stages after the normaliser, on what run holds; the caller releases it.
// 0: read the next line; 1: end the shell.
int ox_run_line(t_data *data, t_line *run)
{
    run->outfile = ox_outfile(data, run->clean);
    // Ctrl-C ended an open: the user gave the line up, documents and all.
    if (run->outfile == kInterrupted) {
        run->outfile = kNoFd;
        return 0;
    }
    if (run->outfile == kRejected) {
        run->outfile = kNoFd;
        ox_drop_documents(run->clean);
        return kRejectedLine;
    }
    run->infile = ox_infile(data, run->clean);
    if (run->infile == kInterrupted) {
        run->infile = kNoFd;
        return 0;
    }
    if (run->infile == kRejected) {
        run->infile = kNoFd;
        return kRejectedLine;
    }
    if (ox_gen_exit_code_var(data) != 0)
        return ox_failed_line(data);
    return run->group ? ox_run_group(data, run) : ox_run_cmds(data, run);
}

} // namespace

int ox_user_input_failed(void)
{
    return g_input_failed;
}

void ox_cwd_moved(void)
{
    g_cwd_moved = true;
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
        return line;
    }
    char *prompt = ox_prompt();
    if (prompt == nullptr)
        return nullptr;
    g_input_failed = 0;
    char *line = ox_edit_line(prompt);
    if (line == nullptr && ox_edit() == nullptr)
        g_input_failed = ox_input_failed() != 0;
    if (line != nullptr && ox_strcmp(line, "") != 0)
        ox_history_add(line);
    if (line != nullptr)
        ox_echo_input(line);
    free(prompt);
    return line;
}

int ox_tindle(t_data *data, char *line)
{
    t_line run = {nullptr, kStdin, kStdout, nullptr, 0};
    // Groups inside a group hold the same pipeline: one child runs them all.
    while (ox_group_open(line))
        run.group = 1;
    if (ox_syntatic_verif(data, line) != 0)
        return 1;
    run.clean = ox_normalizer(line);
    const int r = run.clean != nullptr ? ox_run_line(data, &run) : ox_failed_line(data);
    // The one way out: the list closes the descriptors it holds, the rest are
    // closed here.
    if (run.cmds != nullptr) {
        ox_lstclear(run.cmds, ox_cmddel);
        free(run.cmds);
    }
    ox_close_line_fd(&run.infile);
    ox_close_line_fd(&run.outfile);
    free(run.clean);
    return r;
}

// The keys. Run in signal context, each with the other blocked: they touch
// only Readline's line state, the slot and descriptors 1 and 2.
void ox_ctrlc(int num)
{
    (void)num;
    const int pid = *ox_get_heredoc();
    if (pid != 0) {
        kill(pid, SIGQUIT);
        return;
    }
    const t_edit_table *edit = ox_edit();
    // Without Readline the terminal has dropped the line with the key.
    if (edit == nullptr) {
        if (ox_edit_reading())
            ox_edit_redraw();
        else
            ox_putchar_fd('\n', 1);
        return;
    }
    edit->replace_line("", 0);
    edit->on_new_line();
    ox_putchar_fd('\n', 1);
    edit->redisplay();
}

// The text goes where the cursor is, behind Readline's back: the line being
// edited is drawn again after it. While the shell waits for a here-document,
// its reader child, which holds the line, answers for both: it writes the two
// texts, then draws the line once; the shell's own text, written beside it,
// could land after the redraw. The reader tells the key (from the terminal,
// to both) from the shell's SIGQUIT for Ctrl-C (to the reader alone) by who
// sent it.
void ox_quit(int num, siginfo_t *info, void *context)
{
    (void)num;
    (void)context;
    if (*ox_get_heredoc() != 0)
        return;
    const bool reader = getpid() != g_shell && info != nullptr && info->si_code == SI_KERNEL;
    ox_printf(reader ? "pbbozoman" : "bozoman");
    ox_edit_redraw();
}

void ox_keys_init(int session, int interactive)
{
    if (session || interactive)
        signal(SIGTERM, SIG_IGN);
    if (!session)
        return;
    g_shell = getpid();
    ox_edit_load();
    struct sigaction keys = {};
    sigemptyset(&keys.sa_mask);
    sigaddset(&keys.sa_mask, SIGINT);
    sigaddset(&keys.sa_mask, SIGQUIT);
    keys.sa_flags = SA_RESTART;
    keys.sa_handler = ox_ctrlc;
    sigaction(SIGINT, &keys, nullptr);
    keys.sa_flags = SA_RESTART | SA_SIGINFO;
    keys.sa_sigaction = ox_quit;
    sigaction(SIGQUIT, &keys, nullptr);
    const t_edit_table *edit = ox_edit();
    if (edit == nullptr)
        return;
    // Our handlers draw the prompt themselves; Readline must not echo ^C first.
    *edit->catch_signals = 0;
    *edit->redisplay_function = ox_redisplay_unshared;
}
