// cd: changes the shell's working directory; no variable is touched.
#include <cstdlib>
#include <unistd.h>

#include "builtins/builtins.h"
#include "env.h"

namespace
{

// One write of n bytes; the result is not looked at.
void put(int fd, const char *s, size_t n)
{
    const ssize_t written = write(fd, s, n);
    (void)written;
}

// chdir to the working directory, "/" and path. fd gets get_pwd's message.
int ox_chdir_below(const char *path, int fd)
{
    char *tail = ox_strjoin("/", path);
    if (tail == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return -1;
    }
    // An unreadable working directory counts as empty: "/" and path is tried.
    char *cwd = get_pwd(fd);
    char *full = ox_strfjoin(cwd, tail);
    if (full == nullptr) {
        free(cwd);
        free(tail);
        ox_eprintf("tindle: malloc failed\n");
        return -1;
    }
    const int result = chdir(full);
    free(full);
    return result;
}

} // namespace

// Without an argument goes to HOME from the shell's list. 0 or 1.
int move_folder(char **args, int fd, t_list **env)
{
    if (args[0] != nullptr && args[1] != nullptr) {
        put(2, "cd: too many argument", 21);
        return 1;
    }
    const char *path = args[0];
    if (path == nullptr) {
        path = get_value_by_key("HOME", env);
        if (path[0] == '\0') {
            put(2, "cd: HOME not set", 16);
            return 1;
        }
    }
    // ".", ".." and "" are taken as they are, like an absolute path.
    int result;
    if (path[0] == '/' || ox_strncmp(path, "..", ox_strlen(path)) == 0)
        result = chdir(path);
    else
        result = ox_chdir_below(path, fd);
    if (result == 0)
        return 0;
    put(2, "No suck file or directory", 25);
    return 1;
}
