#include <cstdlib>

#include "env.h"
#include "env_index.h"

// New text after the first '=' of str ("" when there is none).
char *get_value(const char *str)
{
    char *value = static_cast<char *>(ox_calloc(ox_strlen(str) + 1, 1));
    if (value == nullptr)
        return nullptr;
    const int equal = get_index(str, '=');
    if (equal < 0)
        return value;
    size_t len = 0;
    for (const char *p = str + equal + 1; *p != '\0'; p++)
        value[len++] = *p;
    return value;
}

// New text before the first '=' of str (all of str when there is none).
char *get_key(const char *str)
{
    char *key = static_cast<char *>(ox_calloc(ox_strlen(str) + 1, 1));
    if (key == nullptr)
        return nullptr;
    for (size_t i = 0; str[i] != '\0' && str[i] != '='; i++)
        key[i] = str[i];
    return key;
}

// The caller keeps key and value. 1 when memory runs out.
int create_value_by_key_dup(const char *key, const char *value, t_list **env)
{
    // An entry already there keeps its own key: only the value is copied.
    // One search serves the set and the insertion.
    t_env_path path;
    t_env *found = env_entry_at(env_seek(env, key, path), key);
    if (found != nullptr) {
        char *value_dup = ox_strdup(value);
        if (value_dup == nullptr) {
            ox_malloc_failed();
            return 1;
        }
        free(found->value);
        found->value = value_dup;
        return 0;
    }
    char *key_dup = ox_strdup(key);
    if (key_dup == nullptr) {
        ox_malloc_failed();
        return 1;
    }
    char *value_dup = ox_strdup(value);
    if (value_dup == nullptr) {
        free(key_dup);
        ox_malloc_failed();
        return 1;
    }
    if (env_insert(env, path, key_dup, value_dup) != 0) {
        free(key_dup);
        free(value_dup);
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
