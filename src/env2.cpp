#include <cstdlib>

#include "env.h"

// Index of the first c before the terminator, or -1.
int get_index(const char *s, char c)
{
    for (int i = 0; s[i] != '\0'; i++) {
        if (s[i] == c)
            return i;
    }
    return -1;
}

// *a gets *b, *b gets *c, *c gets the old *a.
void swap_env_3(void **a, void **b, void **c)
{
    void *first = *a;

    *a = *b;
    *b = *c;
    *c = first;
}

void swap_env(void **a, void **b)
{
    void *first = *a;

    *a = *b;
    *b = first;
}

void env_del(void *ptr)
{
    t_env *entry = static_cast<t_env *>(ptr);

    if (entry == nullptr)
        return;
    if (entry->key != nullptr)
        free(entry->key);
    if (entry->value != nullptr)
        free(entry->value);
    free(entry);
}

// New table of "key=value" texts in list order. A text that cannot be made
// leaves its slot null, which ends the table there.
char **env_to_strs(t_list **head)
{
    int size = ox_lstsize(*head);
    if (size == 0)
        size = 1;
    char **tab = static_cast<char **>(ox_calloc(size, sizeof(char *)));
    if (tab == nullptr)
        return nullptr;
    size_t slot = 0;
    for (t_list *node = *head; node != nullptr && node->content != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        tab[slot] = ox_strmerger(3, entry->key, "=", entry->value);
        // A hole would hand a program part of its environment as if it
        // were all of it: no table at all instead.
        if (tab[slot] == nullptr)
            return static_cast<char **>(ox_cancel(reinterpret_cast<void **>(tab), slot));
        slot++;
    }
    return tab;
}

namespace
{

// The table env_strs_lent lends, and the list and change it was made from.
struct s_lent_strs {
    char **tab;
    unsigned long changes;
};
s_lent_strs g_lent = {nullptr, 0};

} // namespace

char **env_strs_lent(t_list **head)
{
    const unsigned long changes = env_changes(head);
    if (g_lent.tab != nullptr && g_lent.changes == changes)
        return g_lent.tab;
    env_strs_drop();
    g_lent.tab = env_to_strs(head);
    g_lent.changes = changes;
    return g_lent.tab;
}

void env_strs_drop(void)
{
    ox_freer_tab(g_lent.tab);
    g_lent.tab = nullptr;
}
