#include <cstdlib>

#include "env.h"
#include "env_index.h"

namespace
{

const char g_empty_value[] = "";

} // namespace

// Takes var over and links a new node for it in at its place, before any
// entry of the same key. The node is made before anything is linked: when it
// cannot be had, var is released, the message written, the list unchanged.
void add_sort(t_list **head, t_env *var)
{
    t_env_path path;
    env_seek_from(head, var->key, path);
    env_link_sorted(head, path, var);
}

const char *find_value_by_key(const char *key, t_list **head)
{
    const t_env *entry = env_find(head, key);
    return entry == nullptr ? nullptr : entry->value;
}

const char *get_value_by_key(const char *key, t_list **head)
{
    const char *value = find_value_by_key(key, head);
    return value != nullptr ? value : g_empty_value;
}

// Takes value over only when an entry has key (result 0).
int set_value_by_key(const char *key, char *value, t_list **head)
{
    t_env *entry = env_find(head, key);
    if (entry == nullptr)
        return 1;
    free(entry->value);
    entry->value = value;
    env_changed(head);
    return 0;
}

// Takes key and value over on 0; on 1 (no memory for the entry) both stay
// the caller's. One search serves both the set and the insertion.
int create_value_by_key(char *key, char *value, t_list **head)
{
    t_env_path path;
    t_env *found = env_entry_at(env_seek(head, key, path), key);
    if (found != nullptr) {
        free(found->value);
        found->value = value;
        env_changed(head);
        free(key);
        return 0;
    }
    return env_insert(head, path, key, value);
}

// Head cell of a new list built from the process environment; strings
// without '=' are skipped. Null, with nothing left allocated, when memory
// runs out.
t_list **init_env(char **env)
{
    t_list **head = env_head_new();
    if (head == nullptr)
        return nullptr;
    *head = static_cast<t_list *>(ox_calloc(1, sizeof(t_list)));
    if (*head == nullptr) {
        free(head);
        return nullptr;
    }
    for (size_t i = 0; env != nullptr && env[i] != nullptr; i++) {
        if (get_index(env[i], '=') < 0)
            continue;
        t_env *entry = static_cast<t_env *>(ox_calloc(1, sizeof(t_env)));
        if (entry != nullptr) {
            entry->key = get_key(env[i]);
            entry->value = get_value(env[i]);
        }
        if (entry == nullptr || entry->key == nullptr || entry->value == nullptr) {
            env_del(entry);
            ox_lstclear(head, env_del);
            free(head);
            return nullptr;
        }
        add_sort(head, entry);
    }
    return head;
}
