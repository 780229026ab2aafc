// Environment, inside: the ordered index beside the list, for the list's own
// routines only. It is a skip list whose lowest level is the list itself: the
// head cell that init_env makes is the start of a t_env_head, which holds the
// first node of each higher level, and a node carries its links of the higher
// levels behind its t_list, in the same block. So ox_lstclear and free(head)
// release the index with the list, and a walk over *head sees the list alone.
#pragma once

#include "tindle.h"

// Levels, the list itself included; one node in four rises a level.
constexpr int kEnvLevels = 16;

// Where the previous key of add_sort went. The environment a shell starts
// with is often sorted: a key that goes right after the previous one has
// its place from here with two comparisons, not a search from the head.
// Any other change to the list forgets it.
struct s_env_finger {
    t_list
        *node[kEnvLevels]; // at each level, the node the previous key went after (null: the head)
    t_list *last;          // the previous key's node; null: search from the head
};
typedef s_env_finger t_env_finger;

struct s_env_head {
    t_list *first;              // the head cell proper: what *head reads
    t_list *up[kEnvLevels - 1]; // first node of each level above the list
    int levels;                 // levels in use, the list itself included
    unsigned int draw;          // state of the level draw
    t_env_finger finger;        // add_sort's
    unsigned long changes;      // see env_changes
    // The key of the last search and the first bytes it was weighed by: the
    // insertion that follows a search (at its path) takes them from here.
    const char *sought;
    unsigned long long sought_prefix;
};
typedef s_env_head t_env_head;

// For each level in use, the cell that links to the first node whose key is
// not below the key sought: where a new node goes, or what unlinks one.
typedef t_list **t_env_path[kEnvLevels];

// New head cell of an empty index (no node yet), or null.
t_list **env_head_new(void);
// The first node whose key is not below key: the end node when none is.
// Fills path when it is not null.
t_list *env_seek(t_list **head, const char *key, t_env_path path);
// env_seek through add_sort's finger; fills path and the finger's nodes
// (env_link_sorted then records the new node).
t_list *env_seek_from(t_list **head, const char *key, t_env_path path);
// env_link for add_sort, at a path from env_seek_from: the finger keeps the
// new node.
void env_link_sorted(t_list **head, t_env_path path, t_env *var);
// The entry of node when its key is key, else null.
t_env *env_entry_at(const t_list *node, const char *key);
// The first entry whose key is key, or null.
t_env *env_find(t_list **head, const char *key);
// Links a new node holding var in at path (from env_seek of var's key, the
// list unchanged since) and takes var over. When the node cannot be had, var
// is released, "tindle: malloc failed\n" written and the list left as it was.
void env_link(t_list **head, t_env_path path, t_env *var);
// A new entry of key and value, linked in as env_link does; 0 when both are
// taken over, 1 when the entry or its node cannot be had (both stay the
// caller's and nothing is written).
int env_insert(t_list **head, t_env_path path, char *key, char *value);
// Unlinks node, found by env_seek with path; the caller releases it.
void env_unlink(t_list **head, t_env_path path, t_list *node);
// For a change the routines above do not make: an entry's value replaced.
void env_changed(t_list **head);
