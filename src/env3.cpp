#include <cstdlib>

#include "env.h"
#include "env_index.h"

namespace
{

// A new copy of the len bytes at from: a block of just that size, written
// once (every environment string at start-up passes here twice).
char *ox_copy_of(const char *from, size_t len)
{
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy == nullptr)
        return nullptr;
    ox_memcpy(copy, from, len);
    copy[len] = '\0';
    return copy;
}

} // namespace

// New text after the first '=' of str ("" when there is none).
char *get_value(const char *str)
{
    const int equal = get_index(str, '=');
    const char *value = equal < 0 ? "" : str + equal + 1;
    return ox_copy_of(value, ox_strlen(value));
}

// New text before the first '=' of str (all of str when there is none).
char *get_key(const char *str)
{
    size_t len = 0;
    while (str[len] != '\0' && str[len] != '=')
        len++;
    return ox_copy_of(str, len);
}

// The caller keeps key and value. 1 when memory runs out: said as every
// other allocation failure is, or the variable would be silently missing.
int create_value_by_key_dup(const char *key, const char *value, t_list **env)
{
    char *key_dup = ox_strdup(key);
    char *value_dup = key_dup != nullptr ? ox_strdup(value) : nullptr;
    if (value_dup == nullptr || create_value_by_key(key_dup, value_dup, env) != 0) {
        ox_freer_ultimate(2, key_dup, value_dup);
        ox_malloc_failed();
        return 1;
    }
    return 0;
}

// Unlinks and releases the first entry with key; the end node stays.
int delete_by_key(const char *key, t_list **head)
{
    t_env_path path;
    t_list *node = env_seek(head, key, path);
    if (env_entry_at(node, key) == nullptr)
        return 1;
    env_unlink(head, path, node);
    ox_lstdelone(node, env_del);
    return 0;
}

// 1 when key may name a variable: no leading digit, only letters, digits
// and '_'. The empty key passes.
int possible_key(const char *key)
{
    if (ox_isdigit(key[0]))
        return 0;
    for (size_t i = 0; key[i] != '\0'; i++) {
        if (!ox_isalnum(key[i]) && key[i] != '_')
            return 0;
    }
    return 1;
}
