// Execution: the walk over a pipeline, the built-in dispatch, programs.
#pragma once

#include "tindle.h"

// Runs every command of the list. 0, or 1 when the shell is to end.
int ox_cmds_executor(t_data *data, t_list **cmds);
// kNotBuiltin, kExitAccepted, kExitRefused, or the built-in's status.
int ox_own_cmd(t_data *data, t_cmd *cmd);
// 1 when name is one of the seven built-ins.
int ox_is_builtin(const char *name);
// New path to run for name, or null (the reason has been written).
char *ox_get_executable_path(t_data *data, const char *executable_name);
// Starts cmd's program without waiting; records its pid in cmd->pid.
// 0 when started, 1 when no child was started.
int ox_executor(t_data *data, t_cmd *cmd);
// Status of a wait status: the exit code, or 128 + N after signal N.
int ox_wait_status(int status);
