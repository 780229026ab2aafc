// The walk over a pipeline, the built-in dispatch, program lookup and launch.
#include "execution.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins/builtins.h"
#include "env.h"
#include "process.h"
#include "sink.h"
#include "terminal.h"
#include "tindle.h"

namespace
{

// The built-ins, in the order they are compared; ox_own_cmd switches on the index.
enum : int { kPwd, kEnv, kExport, kCd, kUnset, kEcho, kExit, kBuiltinCount };
constexpr const char *kBuiltins[kBuiltinCount] = {"pwd",   "env",  "export", "cd",
                                                  "unset", "echo", "exit"};

int ox_builtin_index(const char *name)
{
    if (name == nullptr)
        return kNotBuiltin;
    for (int i = 0; i < kBuiltinCount; ++i)
        if (ox_strcmp(name, kBuiltins[i]) == 0)
            return i;
    return kNotBuiltin;
}

void ox_close_cmd_fds(t_cmd *cmd)
{
    ox_close_line_fd(&cmd->fd_in);
    ox_close_line_fd(&cmd->fd_out);
}

// Joins cmd to next. A built-in runs in the shell before the next command
// starts: its output goes into a sink, which never blocks the shell and is
// handed to next once the built-in has run. A program gets a plain pipe,
// with next reading it at the same time. 0, or 1 after the message.
int ox_link(t_cmd *cmd, t_cmd *next, t_sink *sink)
{
    if (ox_is_builtin(cmd->executable)) {
        if (ox_sink_open(sink, "tindle", 1) == 0) {
            cmd->fd_out = sink->write_fd;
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

// Whether commands of the line follow the one being started: ox_executor
// forks it then, and vforks the line's last.
bool g_more_follow = false;

// The line's last program found through PATH, and the environment it was
// found in: a later program of the same name on the same line (cat | cat)
// runs the same file, found once. A new line searches anew.
struct s_found {
    const t_cmd *cmd;
    unsigned long changes;
};
s_found g_found = {nullptr, 0};

int ox_find_program(t_data *data, t_cmd *cmd, char **path)
{
    const char *name = cmd->executable;
    const bool searched = name != nullptr && name[0] != '.' && name[0] != '/';
    if (searched && g_found.cmd != nullptr && g_found.changes == env_changes(data->env) &&
        ox_strcmp(g_found.cmd->args[0], name) == 0) {
        *path = ox_strdup(g_found.cmd->executable);
        if (*path != nullptr)
            return kFound;
        ox_malloc_failed();
        data->exit_code = kStatusFailure;
        return kNotRun;
    }
    const int found = ox_get_executable_path(data, name, path);
    if (searched && found == kFound)
        g_found = {cmd, env_changes(data->env)};
    return found;
}

// Runs one command of the walk. Returns the dispatch result; *last is the
// command whose program gives the status, or null once a later command has
// set the status itself.
int ox_run_cmd(t_data *data, t_cmd *cmd, const t_cmd **last)
{
    ox_trace(cmd->args);
    const int code = ox_own_cmd(data, cmd);
    if (code != kNotBuiltin) {
        *last = nullptr;
        return code;
    }
    char *path = nullptr;
    const int found = ox_find_program(data, cmd, &path);
    cmd->executable = path;
    if (found == kNotRun)
        *last = nullptr;
    if (found == kFound) {
        const int started = ox_executor(data, cmd);
        if (started == kStarted)
            *last = cmd;
        else
            *last = nullptr;
    }
    return code;
}

// Waits for every program the walk started; the status of last becomes the
// shell's status. Its wait status, or -1.
int ox_reap(t_data *data, t_list **cmds, const t_cmd *last)
{
    int last_status = -1;
    for (t_list *node = *cmds; node != nullptr; node = node->next) {
        t_cmd *cmd = static_cast<t_cmd *>(node->content);
        if (cmd == nullptr || cmd->pid == 0)
            continue;
        const int status = ox_wait(cmd->pid);
        if (status != -1 && cmd == last) {
            data->exit_code = ox_wait_status(status);
            last_status = status;
        }
        cmd->pid = 0;
    }
    return last_status;
}

} // namespace

// Walks the list: built-ins run in the shell in their turn, programs are
// started without waiting and all reaped at the end, so that a pipeline never
// waits on its own data. 1 when the shell is to end.
int ox_cmds_executor(t_data *data, t_list **cmds)
{
    int result = 0;
    int failed = 0;
    const t_cmd *last = nullptr;
    g_found = {nullptr, 0};
    ox_terminal_line_begin();
    for (t_list *node = *cmds; node != nullptr; node = node->next) {
        t_cmd *cmd = static_cast<t_cmd *>(node->content);
        t_cmd *next = node->next != nullptr ? static_cast<t_cmd *>(node->next->content) : nullptr;
        t_sink sink = {kNoFd, kNoFd, 0, 0, 0};
        if (next != nullptr && ox_link(cmd, next, &sink) != 0) {
            ox_close_cmd_fds(cmd);
            failed = 1;
            break;
        }
        g_more_follow = next != nullptr;
        const int code = ox_run_cmd(data, cmd, &last);
        // A built-in's output that could not be held whole (its message is
        // written) stops the line: the next command would read it cut.
        int cut = 0;
        if (sink.write_fd != kNoFd) {
            cmd->fd_out = kNoFd;
            next->fd_in = ox_sink_hand_over(&sink);
            cut = next->fd_in == kNoFd;
        }
        // A reader still held here would keep its writer from ending.
        ox_close_cmd_fds(cmd);
        if (code == kExitAccepted) {
            result = 1;
            break;
        }
        if (cut) {
            last = nullptr;
            break;
        }
    }
    ox_terminal_line_end(ox_reap(data, cmds, last));
    if (failed)
        ox_fail(data);
    if (ox_gen_exit_code_var(data) != 0) {
        ox_fail(data);
        failed = 1;
    }
    return result || failed;
}

int ox_is_builtin(const char *name)
{
    return ox_builtin_index(name) != kNotBuiltin;
}

const char *ox_builtin_name(int i)
{
    return i >= 0 && i < kBuiltinCount ? kBuiltins[i] : nullptr;
}

// A directory passes the execute test too, but it cannot be run: the lookup
// goes on to the next PATH entry.
int ox_is_program(const char *path)
{
    struct stat st;
    return access(path, X_OK) == 0 && stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

int ox_own_cmd(t_data *data, t_cmd *cmd)
{
    const int index = ox_builtin_index(cmd->executable);
    char **args = cmd->args + 1;
    int return_code = kNotBuiltin;
    switch (index) {
    case kPwd:
        return_code = pwd(cmd->fd_out);
        break;
    case kEnv:
        return_code = print_env(data->env, cmd->fd_out);
        break;
    case kExport:
        return_code = export_cmd(data->env, args, cmd->fd_out);
        break;
    case kCd:
        return_code = move_folder(args, cmd->fd_out, data->env);
        break;
    case kUnset:
        return_code = unset(data->env, args, cmd->fd_out);
        break;
    case kEcho:
        return_code = echo(cmd->fd_out, args);
        break;
    case kExit: {
        const int value = ox_exit(args);
        data->exit_code = value >= 0 ? value : kStatusFailure;
        return_code = value >= 0 ? kExitAccepted : kExitRefused;
        break;
    }
    default:
        return kNotBuiltin;
    }
    // A built-in runs without a usable input or output (its writes there
    // are lost), but the line's redirection failed all the same.
    if (return_code >= 0)
        data->exit_code =
            cmd->fd_in == kNoFd || cmd->fd_out == kNoFd ? kStatusFailure : return_code;
    // The name belongs to args; it is not released here.
    cmd->executable = nullptr;
    return return_code;
}

int ox_get_executable_path(t_data *data, const char *executable_name, char **path)
{
    *path = nullptr;
    if (executable_name == nullptr)
        return kNoPath;
    if (executable_name[0] == '.' || executable_name[0] == '/') {
        *path = ox_strdup(executable_name);
        if (*path == nullptr) {
            ox_malloc_failed();
            data->exit_code = kStatusFailure;
            return kNotRun;
        }
        if (access(*path, X_OK) != 0) {
            // A missing file is told as such, with the status other shells
            // give: make and configure scripts stop on it.
            data->exit_code = ox_exec_status(errno);
            if (data->exit_code == kStatusNotFound)
                ox_eprintf("tindle: %s: No such file or directory\n", *path);
            else
                ox_eprintf("tindle: %s: permission denied\n", *path);
            free(*path);
            *path = nullptr;
            return kNotRun;
        }
        return kFound;
    }
    // Each directory of PATH joined with the name in one buffer, nothing
    // allocated until a program is found: the walk runs for every program
    // of every line, and PATH is asked anew each time.
    const size_t name_len = ox_strlen(executable_name);
    char candidate[PATH_MAX];
    for (const char *dir = get_value_by_key("PATH", data->env); *dir != '\0';) {
        const char *colon = ox_strchr(dir, ':');
        const size_t len = colon != nullptr ? static_cast<size_t>(colon - dir) : ox_strlen(dir);
        // An empty entry names no directory: the current one is searched only
        // when named. A path too long for the kernel is no program.
        if (len > 0 && len + 1 + name_len < sizeof candidate) {
            ox_memcpy(candidate, dir, len);
            candidate[len] = '/';
            ox_memcpy(candidate + len + 1, executable_name, name_len + 1);
            if (ox_is_program(candidate)) {
                *path = ox_strdup(candidate);
                if (*path != nullptr)
                    return kFound;
                ox_malloc_failed();
                data->exit_code = kStatusFailure;
                return kNotRun;
            }
        }
        dir += len + (colon != nullptr ? 1 : 0);
    }
    ox_eprintf("%s: command not found\n", executable_name);
    data->exit_code = kStatusNotFound;
    return kNotRun;
}

// A program that other commands of its line follow is forked, so that the
// shell goes on to start them at once: with vfork it would sleep until the
// child has exec'd, and on a busy machine each such wait costs a turn of the
// scheduler. The line's last program, which the shell waits for anyway, is
// vforked: no copy of the page tables, no fault on the shell's pages after
// it. The environment table is made before the child, which may share the
// shell's memory and so must never allocate, and it serves every program
// until the environment changes. Every other descriptor is close-on-exec,
// so only 0, 1 and 2 reach the program.
int ox_executor(t_data *data, t_cmd *cmd)
{
    if (cmd->fd_in == kNoFd || cmd->fd_out == kNoFd) {
        data->exit_code = kStatusFailure;
        return kNotStarted;
    }
    char *const *tab = env_strs_lent(data->env);
    if (tab == nullptr) {
        // A program that cannot be handed its environment fails with 1.
        data->exit_code = kStatusFailure;
        return kStartFailed;
    }
    const t_child child = {cmd->fd_in, cmd->fd_out, cmd->executable,
                           cmd->args,  tab,         ox_terminal_line_group()};
    const pid_t pid = ox_fork(&child, g_more_follow ? kFork : kVfork, ox_child_setup_default());
    const int err = errno;
    if (pid == -1) {
        ox_eprintf("tindle: fork failed: %s\n", ox_strerror(err));
        data->exit_code = kStatusFailure;
        return kStartFailed;
    }
    cmd->pid = pid;
    return kStarted;
}
