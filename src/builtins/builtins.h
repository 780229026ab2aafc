// The seven built-in commands. Each writes to the descriptor it is given.
#pragma once

#include "tindle.h"

int is_space(char c);
int check_argument(const char *str, int *check);
int echo(int fd, char **strs);
int pwd(int fd);
char *get_pwd(int fd); // owned by the caller; null after "Error getcwd"
int print_env(t_list **env, int fd);

int export_cmd(t_list **env, char **args, int fd);
void print_export(t_list **env, int fd);
int add_export(t_list **env, const char *args, int fd, int *err);
int unset(t_list **env, char **args, int fd);

int move_folder(char **args, int fd, t_list **env);
int ox_exit(char **args);
// 0 numeric and in range, 1 not numeric, 2 out of range.
int ox_atoi_check(const char *nptr);
