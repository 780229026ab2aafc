// unset: removes entries; a name neither present nor valid is refused.
#include "builtins/builtins.h"
#include "env.h"

namespace
{

// No line end, unlike export's message.
int error(const char *str, t_out *out)
{
    ox_put(out, "bash: unset: `", 14);
    ox_put_str(out, str);
    ox_put(out, "': not a valid identifier", 25);
    return 1;
}

} // namespace

// The process environment may hold a name twice: every entry of it goes, or
// programs would still be handed the one behind.
int unset(t_list **env, char **args, int fd)
{
    t_out out;
    int failed = 0;
    ox_out_init(&out, fd);
    for (size_t i = 0; args[i] != nullptr; ++i) {
        if (delete_by_key(args[i], env) == 0) {
            while (delete_by_key(args[i], env) == 0)
                continue;
        } else if (possible_key(args[i]) == 0) {
            failed = error(args[i], &out);
        }
    }
    return ox_out_end(&out, "unset") | failed;
}
