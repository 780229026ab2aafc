// env: the environment list as key=value lines, in the list's order.
#include "builtins/builtins.h"

int print_env(t_list **env, int fd)
{
    for (const t_list *node = *env; node != nullptr && node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        ox_putstr_fd(entry->key, fd);
        ox_putstr_fd("=", fd);
        ox_putstr_fd(entry->value, fd);
        ox_putchar_fd('\n', fd);
    }
    return 0;
}
