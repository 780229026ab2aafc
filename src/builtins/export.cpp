// export: lists the environment, or sets one variable per argument.
#include <cstdlib>

#include "builtins/builtins.h"
#include "env.h"
#include "line.h"

namespace
{

int error(const char *str, t_out *out)
{
    ox_put(out, "bash: export: `", 15);
    ox_put_str(out, str);
    ox_put(out, "': not a valid identifier\n", 26);
    return 1;
}

} // namespace

void print_export(t_list **env, t_out *out)
{
    for (const t_list *node = *env; node != nullptr && node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        ox_put(out, "declare -x ", 11);
        ox_put_str(out, entry->key);
        ox_put(out, "=\"", 2);
        ox_put_str(out, entry->value);
        ox_put(out, "\"\n", 2);
    }
}

// An argument without '=' sets the variable to "". 0, or 1 after a refused
// name (*err set) or a failed cut.
int add_export(t_list **env, const char *args, t_out *out, int *err)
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
            return error(args, out);
        }
        name = cut;
        value = args + index + 1;
    }
    if (possible_key(name) == 0) {
        error(name, out);
        free(cut);
        *err = 1;
        return 1;
    }
    // A failure there has written its message; the variable is not set, and
    // export must not say it succeeded.
    const int failed = create_value_by_key_dup(name, value, env);
    free(cut);
    return failed;
}

// 0; 1 when an argument failed, or after its message when the output
// refused the bytes.
int export_cmd(t_list **env, char **args, int fd)
{
    t_out out;
    int err = 0;
    int failed = 0;
    ox_out_init(&out, fd);
    if (args[0] == nullptr)
        print_export(env, &out);
    for (size_t i = 0; args[i] != nullptr; ++i)
        if (add_export(env, args[i], &out, &err) == 1)
            failed = 1;
    return ox_out_end(&out, "export") | failed;
}
