// cd: changes the shell's working directory; no variable is touched.
#include <unistd.h>

#include "builtins/builtins.h"
#include "env.h"

namespace
{

// How many times cd has moved the shell: the read loop looks at the working
// directory again after one.
unsigned long g_moves = 0;

// One write of n bytes; the result is not looked at.
void put(int fd, const char *s, size_t n)
{
    const ssize_t written = write(fd, s, n);
    (void)written;
}

} // namespace

unsigned long ox_cd_moves(void)
{
    return g_moves;
}

// Without an argument goes to HOME from the shell's list. 0 or 1. fd is
// the command's output, which cd has nothing to write to.
int move_folder(char **args, int fd, t_list **env)
{
    (void)fd;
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
    // The argument goes to the kernel as written. Joined to the working
    // directory's text it would land elsewhere when that text cannot be read
    // (a removed directory: "cd etc" would mean /etc) or grows too long.
    if (chdir(path) == 0) {
        g_moves++;
        return 0;
    }
    put(2, "No suck file or directory", 25);
    return 1;
}
