#include <cstdlib>

#include "env.h"

namespace
{

const char g_empty_value[] = "";

} // namespace

// Takes var over. Entries move one node on from var's place; the nodes stay
// linked as they are and a fresh end node goes behind the last. The end node
// is made first, so that running out of memory drops var and leaves the list
// as it was.
void add_sort(t_list **head, t_env *var)
{
    t_list *end = static_cast<t_list *>(ox_calloc(1, sizeof(t_list)));
    if (end == nullptr) {
        env_del(var);
        ox_malloc_failed();
        return;
    }
    t_list *current = *head;
    while (current->next != nullptr &&
           ox_strcmp(var->key, static_cast<t_env *>(current->content)->key) > 0)
        current = current->next;
    if (current->content == nullptr) {
        current->content = var;
    } else {
        void *carried = nullptr;
        void *incoming = var;
        swap_env_3(&carried, &current->content, &incoming);
        while (current->next != nullptr) {
            current = current->next;
            swap_env(&current->content, &carried);
        }
    }
    current->next = end;
}

const char *find_value_by_key(const char *key, t_list **head)
{
    for (t_list *node = *head; node->next != nullptr; node = node->next) {
        t_env *entry = static_cast<t_env *>(node->content);
        if (ox_strcmp(entry->key, key) == 0)
            return entry->value;
    }
    return nullptr;
}

const char *get_value_by_key(const char *key, t_list **head)
{
    const char *value = find_value_by_key(key, head);
    return value != nullptr ? value : g_empty_value;
}

// Takes value over only when an entry has key (result 0).
int set_value_by_key(const char *key, char *value, t_list **head)
{
    for (t_list *node = *head; node->next != nullptr; node = node->next) {
        t_env *entry = static_cast<t_env *>(node->content);
        if (ox_strcmp(entry->key, key) == 0) {
            free(entry->value);
            entry->value = value;
            return 0;
        }
    }
    return 1;
}

// Takes key and value over on 0; on 1 (no memory for the entry) both stay
// the caller's.
int create_value_by_key(char *key, char *value, t_list **head)
{
    if (set_value_by_key(key, value, head) == 0) {
        free(key);
        return 0;
    }
    t_env *entry = static_cast<t_env *>(ox_calloc(1, sizeof(t_env)));
    if (entry == nullptr)
        return 1;
    entry->key = key;
    entry->value = value;
    add_sort(head, entry);
    return 0;
}

// Head cell of a new list built from the process environment; strings
// without '=' are skipped. Null, with nothing left allocated, when memory
// runs out.
t_list **init_env(char **env)
{
    t_list **head = static_cast<t_list **>(ox_calloc(1, sizeof(t_list *)));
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
