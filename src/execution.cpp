// The walk over a pipeline, the built-in dispatch, program lookup and launch.
#include "execution.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "builtins/builtins.h"
#include "env.h"
#include "shell.h"

namespace
{

// Set in place of the status while a lookup runs: the lookup writes the
// status only for a name not found, and 127 may already be there.
constexpr int kNoStatus = -1;

constexpr int kNotFound = 127;
constexpr int kExecFailed = 126;

void ox_close_cmd_fds(t_cmd *cmd)
{
    if (cmd->fd_in > 2) {
        close(cmd->fd_in);
        cmd->fd_in = kNoFd;
    }
    if (cmd->fd_out > 2) {
        close(cmd->fd_out);
        cmd->fd_out = kNoFd;
    }
}

// Joins cmd to next. A built-in writes into an anonymous file rather than a
// pipe, so that the shell never blocks on its own output; the file is handed
// to next once the built-in has returned. 0, or 1 after the message.
int ox_link(t_cmd *cmd, t_cmd *next)
{
    if (ox_is_builtin(cmd->executable)) {
        const int fd = memfd_create("tindle", MFD_CLOEXEC);
        if (fd != -1) {
            cmd->fd_out = fd;
            return 0;
        }
    } else {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) == 0) {
            cmd->fd_out = fds[1];
            next->fd_in = fds[0];
            return 0;
        }
    }
    ox_eprintf("tindle: pipe failed\n");
    return 1;
}

// Moves the anonymous file a built-in has filled from cmd to next, rewound.
// A pipe link has set next's input already and is left alone.
void ox_hand_over(t_cmd *cmd, t_cmd *next)
{
    if (next->fd_in == kNoFd && cmd->fd_out > 2) {
        lseek(cmd->fd_out, 0, SEEK_SET);
        next->fd_in = cmd->fd_out;
        cmd->fd_out = kNoFd;
    }
}

// Runs one command of the walk. Returns the dispatch result; *last is the
// command whose program gives the status, or null once a later command has
// set the status itself.
int ox_run_cmd(t_data *data, t_cmd *cmd, const t_cmd **last)
{
    const int code = ox_own_cmd(data, cmd);
    if (code != kNotBuiltin) {
        *last = nullptr;
        return code;
    }
    const int before = data->exit_code;
    data->exit_code = kNoStatus;
    cmd->executable = ox_get_executable_path(data, cmd->executable);
    if (data->exit_code == kNoStatus)
        data->exit_code = before;
    else
        *last = nullptr;
    if (cmd->executable != nullptr && ox_executor(data, cmd) == 0)
        *last = cmd;
    return code;
}

// Waits for every program the walk started; the status of last becomes the
// shell's status.
void ox_reap(t_data *data, t_list **cmds, const t_cmd *last)
{
    for (t_list *node = *cmds; node != nullptr; node = node->next) {
        t_cmd *cmd = static_cast<t_cmd *>(node->content);
        if (cmd == nullptr || cmd->pid == 0)
            continue;
        int status = 0;
        pid_t got;
        do
            got = waitpid(cmd->pid, &status, 0);
        while (got == -1 && errno == EINTR);
        if (got == cmd->pid && cmd == last)
            data->exit_code = ox_wait_status(status);
        cmd->pid = 0;
    }
}

// A signal disposition as the kernel takes it. glibc refuses to touch the
// two real-time signals it keeps for itself, yet a shell started through
// posix_spawn (as make starts its commands) has them ignored, and an ignored
// signal stays ignored across execve: the system call is used directly.
struct s_kernel_sigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)(void);
    unsigned long mask;
};

constexpr int kMaxSignal = 64;

// Whether the line being run has more than one command.
bool g_pipeline = false;

int ox_raw_sigaction(int sig, const s_kernel_sigaction *act, s_kernel_sigaction *old)
{
    return static_cast<int>(syscall(SYS_rt_sigaction, sig, act, old, sizeof act->mask));
}

// Signal n is bit n - 1. 1 when the "SigIgn:" line of /proc/self/status gave
// the mask.
int ox_proc_ignored(unsigned long long *mask)
{
    char buf[4096];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return 0;
    const ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    const char *line = ox_strnstr(buf, "SigIgn:\t", static_cast<size_t>(n));
    if (line == nullptr)
        return 0;
    *mask = 0;
    for (const char *c = line + 8; *c != '\n' && *c != '\0'; ++c) {
        const char *digits = "0123456789abcdef";
        const char *d = ox_strchr(digits, *c);
        if (d == nullptr || *c == '\0')
            return 0;
        *mask = (*mask << 4) | static_cast<unsigned long long>(d - digits);
    }
    return 1;
}

// The signals ignored in the shell, which a program gets back at their
// default: three system calls where /proc is there. The shell itself ignores
// none, so these are the ones it was started with.
unsigned long long ox_ignored_signals(void)
{
    unsigned long long ignored = 0;

    if (ox_proc_ignored(&ignored))
        return ignored;
    ignored = 0;
    for (int sig = 1; sig <= kMaxSignal; ++sig) {
        s_kernel_sigaction old = {};
        if (ox_raw_sigaction(sig, nullptr, &old) == 0 && old.handler == SIG_IGN)
            ignored |= 1ULL << (sig - 1);
    }
    return ignored;
}

// Runs in the child made by vfork (or fork), which may share the shell's
// memory until it execs: it writes nothing but its own descriptors and
// signal dispositions, and never returns into the shell. All signals are blocked on entry, so no
// handler of the shell runs here; the keyboard signals and those the shell
// was started with ignored are put back at their default before unblocking.
[[noreturn]] void ox_child(const t_cmd *cmd, char **tab, unsigned long long to_default)
{
    const s_kernel_sigaction dfl = {SIG_DFL, 0, nullptr, 0};
    for (int sig = 1; sig <= kMaxSignal; ++sig)
        if ((to_default >> (sig - 1)) & 1)
            ox_raw_sigaction(sig, &dfl, nullptr);
    if ((cmd->fd_out != 1 && dup2(cmd->fd_out, 1) == -1) ||
        (cmd->fd_in != 0 && dup2(cmd->fd_in, 0) == -1))
        _exit(1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(cmd->executable, cmd->args, tab);
    _exit(errno == ENOENT ? kNotFound : kExecFailed);
}

} // namespace

// Walks the list: built-ins run in the shell in their turn, programs are
// started without waiting and all reaped at the end, so that a pipeline never
// waits on its own data. 1 when the shell is to end.
int ox_cmds_executor(t_data *data, t_list **cmds)
{
    int result = 0;
    const t_cmd *last = nullptr;
    g_pipeline = *cmds != nullptr && (*cmds)->next != nullptr;
    for (t_list *node = *cmds; node != nullptr; node = node->next) {
        t_cmd *cmd = static_cast<t_cmd *>(node->content);
        t_cmd *next = node->next != nullptr ? static_cast<t_cmd *>(node->next->content) : nullptr;
        if (next != nullptr && ox_link(cmd, next) != 0) {
            ox_close_cmd_fds(cmd);
            result = 1;
            break;
        }
        const int code = ox_run_cmd(data, cmd, &last);
        if (next != nullptr)
            ox_hand_over(cmd, next);
        // A reader still held here would keep its writer from ending.
        ox_close_cmd_fds(cmd);
        if (code == kExitAccepted) {
            result = 1;
            break;
        }
    }
    ox_reap(data, cmds, last);
    if (ox_gen_exit_code_var(data) != 0)
        result = 1;
    return result;
}

int ox_is_builtin(const char *name)
{
    static const char *const names[] = {"pwd", "env", "export", "cd", "unset", "echo", "exit"};
    if (name == nullptr)
        return 0;
    for (const char *builtin : names)
        if (ox_strcmp(name, builtin) == 0)
            return 1;
    return 0;
}

int ox_own_cmd(t_data *data, t_cmd *cmd)
{
    const char *name = cmd->executable;
    int return_code = kNotBuiltin;
    if (name == nullptr)
        return kNotBuiltin;
    if (ox_strcmp(name, "pwd") == 0)
        return_code = pwd(cmd->fd_out);
    else if (ox_strcmp(name, "env") == 0)
        return_code = print_env(data->env, cmd->fd_out);
    else if (ox_strcmp(name, "export") == 0)
        return_code = export_cmd(data->env, cmd->args + 1, cmd->fd_out);
    else if (ox_strcmp(name, "cd") == 0)
        return_code = move_folder(cmd->args + 1, cmd->fd_out, data->env);
    else if (ox_strcmp(name, "unset") == 0)
        return_code = unset(data->env, cmd->args + 1, cmd->fd_out);
    else if (ox_strcmp(name, "echo") == 0)
        return_code = echo(cmd->fd_out, cmd->args + 1);
    else if (ox_strcmp(name, "exit") == 0) {
        const int value = ox_exit(cmd->args + 1);
        data->exit_code = value >= 0 ? value : 1;
        return_code = value >= 0 ? kExitAccepted : kExitRefused;
    }
    if (return_code >= 0)
        data->exit_code = return_code;
    // The name belongs to args; it is not released here.
    if (return_code != kNotBuiltin)
        cmd->executable = nullptr;
    return return_code;
}

char *ox_get_executable_path(t_data *data, const char *executable_name)
{
    if (executable_name == nullptr)
        return nullptr;
    if (executable_name[0] == '.' || executable_name[0] == '/') {
        char *path = ox_strdup(executable_name);
        if (path == nullptr) {
            ox_eprintf("tindle: malloc failed\n");
            return nullptr;
        }
        if (access(path, X_OK) != 0) {
            ox_eprintf("tindle: %s: permission denied\n", path);
            free(path);
            return nullptr;
        }
        return path;
    }
    char **tab = ox_split(get_value_by_key("PATH", data->env), ':');
    if (tab == nullptr)
        return nullptr;
    char *found = nullptr;
    for (size_t i = 0; tab[i] != nullptr && found == nullptr; ++i) {
        char *temp = ox_strmerger(3, tab[i], "/", executable_name);
        if (temp == nullptr) {
            ox_freer_tab(tab);
            ox_eprintf("tindle: malloc failed\n");
            return nullptr;
        }
        if (access(temp, X_OK) == 0)
            found = temp;
        else
            free(temp);
    }
    if (found == nullptr) {
        ox_eprintf("%s: command not found\n", executable_name);
        data->exit_code = kNotFound;
    }
    ox_freer_tab(tab);
    return found;
}

// The environment table is made before the child, so that the child made by
// vfork, which does not copy the shell's memory as fork does, never allocates. Every other
// descriptor is close-on-exec, so only 0, 1 and 2 reach the program.
int ox_executor(t_data *data, t_cmd *cmd)
{
    if (cmd->fd_in == kNoFd || cmd->fd_out == kNoFd)
        return 1;
    char **tab = env_to_strs(data->env);
    if (tab == nullptr) {
        // What a child that cannot make the table ends with.
        data->exit_code = 1;
        return 0;
    }
    const unsigned long long to_default =
        ox_ignored_signals() | 1ULL << (SIGINT - 1) | 1ULL << (SIGQUIT - 1);
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    ox_input_sync();
    // vfork is the cheaper start, but the shell sleeps until the child has
    // exec'd; the programs of a pipeline start sooner side by side with fork.
    const pid_t pid = g_pipeline ? fork() : vfork();
    if (pid == 0)
        ox_child(cmd, tab, to_default);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    ox_freer_tab(tab);
    if (pid == -1)
        return 1;
    cmd->pid = pid;
    return 0;
}

int ox_wait_status(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
