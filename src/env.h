// Environment: the list of entries sorted by key, ending with an empty node,
// with an ordered index beside it that the routines below keep and use.
#pragma once

#include "tindle.h"

// The head cell it gives also holds the index: only a cell made here may be
// handed to the routines below. ox_lstclear and free release list and index.
t_list **init_env(char **env);
void add_sort(t_list **head, t_env *var);
// Lends the value of key, or a static "" when absent: for reading only.
const char *get_value_by_key(const char *key, t_list **head);
// Lends the value of key, or null when absent (to tell an empty value apart).
const char *find_value_by_key(const char *key, t_list **head);
int set_value_by_key(const char *key, char *value, t_list **head);
int create_value_by_key(char *key, char *value, t_list **head);
int create_value_by_key_dup(const char *key, const char *value, t_list **env);
int delete_by_key(const char *key, t_list **head);
char **env_to_strs(t_list **head);
// A number that changes with every change to the list, and that no other
// list ever has: what was made from the list holds while it stays.
unsigned long env_changes(t_list **head);
// env_to_strs's table of the list, lent: made once and kept for as long as
// the list stays as it was, so that a pipeline of a hundred programs makes
// it once. Null when it cannot be made. env_strs_drop releases it.
char **env_strs_lent(t_list **head);
void env_strs_drop(void);
int possible_key(const char *key);
char *get_key(const char *str);
char *get_value(const char *str);
int get_index(const char *s, char c);
void env_del(void *ptr);
void swap_env(void **a, void **b);
void swap_env_3(void **a, void **b, void **c);
