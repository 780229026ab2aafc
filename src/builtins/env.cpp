// env: the environment list as key=value lines, in the list's order.
#include "builtins/builtins.h"

// 0, or 1 after its message when the output refused the bytes.
int print_env(t_list **env, int fd)
{
    t_out out;
    ox_out_init(&out, fd);
    for (const t_list *node = *env; node != nullptr && node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        ox_put_str(&out, entry->key);
        ox_put(&out, "=", 1);
        ox_put_str(&out, entry->value);
        ox_put(&out, "\n", 1);
    }
    return ox_out_end(&out, "env");
}
