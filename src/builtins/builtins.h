// The seven built-in commands. Each writes to the descriptor it is given.
#pragma once

#include <cstddef>

#include "tindle.h"

// A built-in's output: the shell's buffered writer (liboxx) with a buffer of
// its own, through the sink when it goes to the next command. Writing to
// kNoFd writes nothing and is no error: that output was already reported.
constexpr size_t kOutSize = 1 << 16;
struct s_out {
    t_ox_out w;
    char buf[kOutSize];
};
typedef s_out t_out;

void ox_out_init(t_out *out, int fd);
void ox_put(t_out *out, const char *s, size_t n);
void ox_put_str(t_out *out, const char *s);
// Writes what is gathered. 0; or 1 after "tindle: NAME: write error:
// REASON" when a write was refused.
int ox_out_end(t_out *out, const char *name);

int is_space(char c);
int check_argument(const char *str, int *check);
int echo(int fd, char **strs);
int pwd(int fd);
char *get_pwd(int fd); // owned by the caller; null after "Error getcwd"
int print_env(t_list **env, int fd);

int export_cmd(t_list **env, char **args, int fd);
void print_export(t_list **env, t_out *out);
int add_export(t_list **env, const char *args, t_out *out, int *err);
int unset(t_list **env, char **args, int fd);

int move_folder(char **args, int fd, t_list **env);
// How many times cd has changed the working directory so far.
unsigned long ox_cd_moves(void);
int ox_exit(char **args);
// 0 numeric and in range, 1 not numeric, 2 out of range.
int ox_atoi_check(const char *nptr);
