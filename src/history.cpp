#include "history.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <readline/history.h>

#include "env.h"

namespace
{

constexpr int kDefaultSize = 1000;

// The file while lines go into it: null when there is none, or once it failed.
char *g_file = nullptr;
int g_size = kDefaultSize;

// Digits only; anything else (empty, a sign, a letter) keeps the default,
// and a number too large for an int keeps as many lines as an int counts.
int ox_history_size(const char *text)
{
    if (*text == '\0')
        return kDefaultSize;
    long long n = 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (!ox_isdigit(*c))
            return kDefaultSize;
        if (n < INT_MAX)
            n = n * 10 + (*c - '0');
    }
    return n < INT_MAX ? static_cast<int>(n) : INT_MAX;
}

// The file stops taking lines, after its one message.
void ox_history_off(const char *path, int err)
{
    ox_eprintf("tindle: history: %s: %s\n", path, ox_strerror(err));
    free(g_file);
    g_file = nullptr;
}

// The file's path, made absolute so that a cd does not move it; null when
// there is none, or after its message.
char *ox_history_path(t_list **env)
{
    const char *named = find_value_by_key("TINDLE_HISTFILE", env);
    const char *home = get_value_by_key("HOME", env);
    char *path = nullptr;
    if (named != nullptr && *named != '\0')
        path = ox_strdup(named);
    else if (named == nullptr && *home != '\0')
        path =
            ox_strmerger(3, home, home[ox_strlen(home) - 1] == '/' ? "" : "/", ".tindle_history");
    else
        return nullptr;
    if (path != nullptr && *path != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            ox_history_off(path, errno);
            free(path);
            return nullptr;
        }
        char *relative = path;
        path = ox_strmerger(3, cwd, "/", relative);
        free(relative);
    }
    if (path == nullptr)
        ox_malloc_failed();
    return path;
}

// 0 when the file can be opened to append to; created for its user alone,
// whatever the umask, when flags hold O_CREAT. Else the errno of the open.
int ox_history_open(int flags)
{
    const int fd = open(g_file, O_WRONLY | O_APPEND | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return errno;
    if ((flags & O_CREAT) != 0)
        fchmod(fd, 0600);
    close(fd);
    return 0;
}

// Readline cuts a file by writing a new one and renaming it over the old;
// under the umask it could lose its owner's access.
int ox_history_trim(void)
{
    const mode_t mask = umask(077);
    const int err = history_truncate_file(g_file, g_size);
    umask(mask);
    return err;
}

// Loads the file (made when missing) and cuts it back to the lines kept. 0,
// or the errno that says why the file cannot serve. A shell started at the
// same time may make it first. Anything but a regular file is refused before
// it is opened: a FIFO would hold the shell.
int ox_history_load(void)
{
    int err = ox_history_open(O_CREAT | O_EXCL);
    if (err != EEXIST)
        return err;
    struct stat st;
    if (stat(g_file, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    err = read_history(g_file);
    if (err == 0)
        err = ox_history_open(0);
    if (err == 0 && history_lines_read_from_file > g_size)
        err = ox_history_trim();
    return err;
}

} // namespace

void ox_history_init(t_list **env)
{
    g_size = ox_history_size(get_value_by_key("TINDLE_HISTSIZE", env));
    stifle_history(g_size);
    g_file = ox_history_path(env);
    if (g_file == nullptr)
        return;
    const int err = ox_history_load();
    if (err != 0)
        ox_history_off(g_file, err);
}

void ox_history_add(const char *line)
{
    add_history(line);
    if (g_file == nullptr)
        return;
    const int err = append_history(1, g_file);
    if (err != 0)
        ox_history_off(g_file, err);
}
