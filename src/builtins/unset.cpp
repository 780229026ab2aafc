// unset: removes entries; a name neither present nor valid is refused.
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

// No line end, unlike export's message.
int error(const char *str, int fd)
{
    put(fd, "bash: unset: `", 14);
    put(fd, str, ox_strlen(str));
    put(fd, "': not a valid identifier", 25);
    return 1;
}

} // namespace

// The process environment may hold a name twice: every entry of it goes, or
// programs would still be handed the one behind.
int unset(t_list **env, char **args, int fd)
{
    int failed = 0;
    for (size_t i = 0; args[i] != nullptr; ++i) {
        if (delete_by_key(args[i], env) == 0) {
            while (delete_by_key(args[i], env) == 0)
                continue;
        } else if (possible_key(args[i]) == 0) {
            failed = error(args[i], fd);
        }
    }
    return failed;
}
