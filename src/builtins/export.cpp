// export: lists the environment, or sets one variable per argument.
#include <cstdlib>
#include <unistd.h>

#include "builtins/builtins.h"
#include "env.h"
#include "line.h"

namespace
{

// One write of n bytes; the result is not looked at.
void put(int fd, const char *s, size_t n)
{
    const ssize_t written = write(fd, s, n);
    (void)written;
}

int error(const char *str, int fd)
{
    put(fd, "bash: export: `", 15);
    put(fd, str, ox_strlen(str));
    put(fd, "': not a valid identifier\n", 26);
    return 1;
}

} // namespace

void print_export(t_list **env, int fd)
{
    for (const t_list *node = *env; node != nullptr && node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        put(fd, "declare -x ", 11);
        ox_putstr_fd(entry->key, fd);
        ox_putstr_fd("=", fd);
        put(fd, "\"", 1);
        ox_putstr_fd(entry->value, fd);
        put(fd, "\"\n", 2);
    }
}

// An argument without '=' sets the variable to "". 0, or 1 after a refused
// name (*err set) or a failed cut.
int add_export(t_list **env, const char *args, int fd, int *err)
{
    const char *name = args;
    const char *value = "";
    char *cut = nullptr;
    if (ox_strchr(args, '=') != nullptr) {
        const ssize_t index = ox_strnchr(args, '=');
        cut = ox_strndup(args, static_cast<size_t>(index));
        if (cut == nullptr)
            return 1;
        if (cut[0] == '\0') {
            free(cut);
            return error(args, fd);
        }
        name = cut;
        value = args + index + 1;
    }
    if (possible_key(name) == 0) {
        error(name, fd);
        free(cut);
        *err = 1;
        return 1;
    }
    // A failure there has written its own message and does not count.
    create_value_by_key_dup(name, value, env);
    free(cut);
    return 0;
}

int export_cmd(t_list **env, char **args, int fd)
{
    if (args[0] == nullptr) {
        print_export(env, fd);
        return 0;
    }
    int err = 0;
    int failed = 0;
    for (size_t i = 0; args[i] != nullptr; ++i)
        if (add_export(env, args[i], fd, &err) == 1)
            failed = 1;
    return failed;
}
