// The keys. ox_ctrlc and ox_quit live here, beside the header that says
// what runs in signal context, rather than with main.
#include <csignal>
#include <unistd.h>

#include "edit.h"
#include "redir.h"
#include "signals.h"
#include "tindle.h"

namespace
{

// The key handlers redraw through Readline too. Landing inside one of
// Readline's own redraws, they would find its stream half flushed and its
// screen state half updated, and write the typed text a second time.
void ox_redisplay_unshared(void)
{
    sigset_t old;

    ox_keys_block(&old);
    ox_edit()->redisplay();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The shell's own process: the here-document reader is a child of it that
// keeps its handlers.
pid_t g_shell = 0;

volatile sig_atomic_t g_ctrlc = 0;

} // namespace

// The keys. Run in signal context, each with the other blocked: they touch
// only Readline's line state, the slot and descriptors 1 and 2.
void ox_ctrlc(int num)
{
    (void)num;
    g_ctrlc = g_ctrlc + 1;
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

unsigned long ox_ctrlc_count(void)
{
    return static_cast<unsigned long>(g_ctrlc);
}

void ox_keys_block(sigset_t *before)
{
    sigset_t keys;

    sigemptyset(&keys);
    sigaddset(&keys, SIGINT);
    sigaddset(&keys, SIGQUIT);
    sigprocmask(SIG_BLOCK, &keys, before);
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
