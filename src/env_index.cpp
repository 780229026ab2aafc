#include "env_index.h"

#include <cstdlib>

#include "env.h"

namespace
{

constexpr unsigned int kFirstDraw = 0x9e3779b9u;

// Counts the changes of every list, so that no two lists, nor one list at
// two times, show the same count.
unsigned long g_changes = 0;

t_env_head *head_of(t_list **head)
{
    return reinterpret_cast<t_env_head *>(head);
}

// Behind a node's t_list, in the same block: the first bytes of its key, then
// its links of levels 1 and up.
struct s_env_node {
    t_list list;
    unsigned long long prefix;
};
typedef s_env_node t_env_node;

t_list **node_up(t_list *node)
{
    return reinterpret_cast<t_list **>(reinterpret_cast<t_env_node *>(node) + 1);
}

unsigned long long prefix_of(const t_list *node)
{
    return reinterpret_cast<const t_env_node *>(node)->prefix;
}

// A key's first eight bytes as one number that orders keys as ox_strcmp
// does: the first byte highest, each byte's sign bit turned over (signed
// bytes), the terminator and the positions past it as 0 bytes. Most
// comparisons of a search end on these numbers.
constexpr size_t kPrefix = sizeof(unsigned long long);
unsigned long long key_prefix(const char *key, size_t len)
{
    unsigned long long word = 0;
    ox_memcpy(&word, key, len);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word ^ 0x8080808080808080ull;
}

// The key sought, with its prefix: whole when the key ends within it.
struct s_sought {
    const char *key;
    unsigned long long prefix;
    bool whole;
};
typedef s_sought t_sought;

t_sought sought(const char *key)
{
    const size_t len = ox_strnlen(key, kPrefix);
    return {key, key_prefix(key, len), len < kPrefix};
}

// The key being sought, remembered for the insertion that may follow.
t_sought seek_of(t_env_head *h, const char *key)
{
    const t_sought want = sought(key);
    h->sought = key;
    h->sought_prefix = want.prefix;
    return want;
}

// Signed as ox_strcmp(key, node's key).
int key_cmp(const t_sought *key, const t_list *node)
{
    const unsigned long long prefix = prefix_of(node);
    if (key->prefix != prefix)
        return key->prefix < prefix ? -1 : 1;
    if (key->whole)
        return 0;
    return ox_strcmp(key->key + kPrefix, static_cast<const t_env *>(node->content)->key + kPrefix);
}

// The cell that links out of node at level; a null node is the head.
t_list **link_of(t_env_head *h, t_list *node, int level)
{
    if (level == 0)
        return node == nullptr ? &h->first : &node->next;
    return node == nullptr ? &h->up[level - 1] : &node_up(node)[level - 1];
}

// Levels of a new node: one, and one more with each further chance of one in
// four (xorshift32, two bits a level).
int draw_levels(t_env_head *h)
{
    unsigned int x = h->draw;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    h->draw = x;
    int levels = 1;
    while (levels < kEnvLevels && (x & 3u) == 0) {
        levels++;
        x >>= 2;
    }
    return levels;
}

} // namespace

t_list **env_head_new(void)
{
    t_env_head *h = static_cast<t_env_head *>(ox_calloc(1, sizeof(t_env_head)));
    if (h == nullptr)
        return nullptr;
    h->levels = 1;
    h->draw = kFirstDraw;
    h->changes = ++g_changes;
    return &h->first;
}

t_list *env_seek(t_list **head, const char *key, t_env_path path)
{
    t_env_head *h = head_of(head);
    const t_sought want = seek_of(h, key);
    t_list *node = nullptr;
    for (int level = h->levels - 1; level >= 0; level--) {
        t_list *next = *link_of(h, node, level);
        // The end node, linked at the lowest level only, stands above every key.
        while (next != nullptr && next->content != nullptr && key_cmp(&want, next) > 0) {
            node = next;
            next = *link_of(h, node, level);
        }
        if (path != nullptr)
            path[level] = link_of(h, node, level);
    }
    return *link_of(h, node, 0);
}

t_list *env_seek_from(t_list **head, const char *key, t_env_path path)
{
    t_env_head *h = head_of(head);
    t_env_finger *finger = &h->finger;
    const t_sought want = seek_of(h, key);
    t_list *last = finger->last;
    const int past_last = last != nullptr ? key_cmp(&want, last) : -1;
    // Between the previous key and the node after it: after the nodes the
    // previous key went after, or after the previous key's own node on the
    // levels it stands on (before it when the key is the same).
    if (past_last >= 0 && (last->next->content == nullptr || key_cmp(&want, last->next) <= 0)) {
        for (int level = 0; level < h->levels; level++) {
            t_list *node = finger->node[level];
            if (past_last > 0 && *link_of(h, node, level) == last)
                node = last;
            finger->node[level] = node;
            path[level] = link_of(h, node, level);
        }
        return *path[0];
    }
    t_list *node = nullptr;
    for (int level = h->levels - 1; level >= 0; level--) {
        t_list *next = *link_of(h, node, level);
        while (next != nullptr && next->content != nullptr && key_cmp(&want, next) > 0) {
            node = next;
            next = *link_of(h, node, level);
        }
        finger->node[level] = node;
        path[level] = link_of(h, node, level);
    }
    return *path[0];
}

t_env *env_entry_at(const t_list *node, const char *key)
{
    t_env *entry = static_cast<t_env *>(node->content);
    if (entry == nullptr || ox_strcmp(entry->key, key) != 0)
        return nullptr;
    return entry;
}

t_env *env_find(t_list **head, const char *key)
{
    return env_entry_at(env_seek(head, key, nullptr), key);
}

namespace
{

// A node of a drawn height, with its links behind it; null when it cannot
// be had.
t_list *ox_env_node(t_env_head *h, int *levels)
{
    *levels = draw_levels(h);
    const size_t size = sizeof(t_env_node) + static_cast<size_t>(*levels - 1) * sizeof(t_list *);
    return static_cast<t_list *>(ox_calloc(1, size));
}

void ox_env_hold(t_env_head *h, t_list *node, t_env *entry)
{
    node->content = entry;
    reinterpret_cast<t_env_node *>(node)->prefix =
        entry->key == h->sought ? h->sought_prefix : sought(entry->key).prefix;
}

// Before the first node not below its key: before any entry of the same
// key. A level not in use yet starts at the head.
void ox_env_put(t_env_head *h, t_env_path path, t_list *node, int levels)
{
    for (int level = 0; level < levels; level++) {
        t_list **cell = level < h->levels ? path[level] : link_of(h, nullptr, level);
        *link_of(h, node, level) = *cell;
        *cell = node;
    }
    if (levels > h->levels)
        h->levels = levels;
}

} // namespace

void env_changed(t_list **head)
{
    head_of(head)->changes = ++g_changes;
}

unsigned long env_changes(t_list **head)
{
    return head_of(head)->changes;
}

void env_link(t_list **head, t_env_path path, t_env *var)
{
    t_env_head *h = head_of(head);
    h->changes = ++g_changes;
    int levels;
    t_list *node = ox_env_node(h, &levels);
    if (node == nullptr) {
        env_del(var);
        ox_malloc_failed();
        return;
    }
    ox_env_hold(h, node, var);
    ox_env_put(h, path, node, levels);
}

void env_link_sorted(t_list **head, t_env_path path, t_env *var)
{
    env_link(head, path, var);
    // A node that could not be had took the entry with it.
    t_list *node = *path[0];
    head_of(head)->finger.last = node->content == var ? node : nullptr;
}

int env_insert(t_list **head, t_env_path path, char *key, char *value)
{
    t_env_head *h = head_of(head);
    h->changes = ++g_changes;
    // Its nodes may no longer stand right before the place it last found.
    h->finger.last = nullptr;
    t_env *entry = static_cast<t_env *>(ox_calloc(1, sizeof(t_env)));
    int levels;
    t_list *node = entry != nullptr ? ox_env_node(h, &levels) : nullptr;
    if (node == nullptr) {
        free(entry);
        return 1;
    }
    entry->key = key;
    entry->value = value;
    ox_env_hold(h, node, entry);
    ox_env_put(h, path, node, levels);
    return 0;
}

void env_unlink(t_list **head, t_env_path path, t_list *node)
{
    t_env_head *h = head_of(head);
    h->changes = ++g_changes;
    // It may hold node, and levels that go away.
    ox_bzero(&h->finger, sizeof h->finger);
    // node is the first of its key at every level it is on; where the path
    // leads to another node, node is not on that level nor any above it.
    for (int level = 0; level < h->levels && *path[level] == node; level++)
        *path[level] = *link_of(h, node, level);
    while (h->levels > 1 && h->up[h->levels - 2] == nullptr)
        h->levels--;
}
