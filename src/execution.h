// Execution: the walk over a pipeline, the built-in dispatch, programs.
#pragma once

#include "tindle.h"

// Runs every command of the list. 0, or 1 when the shell is to end.
int ox_cmds_executor(t_data *data, t_list **cmds);
// kNotBuiltin, kExitAccepted, kExitRefused, or the built-in's status.
int ox_own_cmd(t_data *data, t_cmd *cmd);
// With -x: "+ " and the words of a command about to run, to standard error.
void ox_trace(char *const *args);
// 1 when name is one of the seven built-ins.
int ox_is_builtin(const char *name);
// The name of built-in i, counted from 0; null past the last one.
const char *ox_builtin_name(int i);
// 1 when path is a file the lookup would run: executable, not a directory.
int ox_is_program(const char *path);

// Results of the program lookup.
constexpr int kFound = 0;  // *path is a new text, owned by the caller
constexpr int kNotRun = 1; // the name cannot be run: its message written, the status set
                           // (127 not found or no such file, 126 permission denied, 1 no memory)
constexpr int kNoPath = 2; // no name: nothing to run, status unchanged
int ox_get_executable_path(t_data *data, const char *executable_name, char **path);

// Results of ox_executor.
constexpr int kStarted = 1;     // a child exists: its pid is in cmd->pid
constexpr int kNotStarted = 0;  // an unusable descriptor: status 1
constexpr int kStartFailed = 2; // no environment table, or no fork (after its message): status 1
// Starts cmd's program without waiting.
int ox_executor(t_data *data, t_cmd *cmd);
