// Command building: the command list of a line and the expansion of words.
#pragma once

#include "tindle.h"

// Head holder of a new command list for line, with infile in the first
// command and outfile in the last; null on failure (descriptors stay the
// caller's). Release with ox_lstclear(holder, ox_cmddel), then free(holder).
t_list **ox_parse_cmds(t_data *data, const char *line, int infile, int outfile);
// Deleter of a command: releases what it owns, closes its descriptors above 2.
void ox_cmddel(void *ptr);
// Expands and unquotes args in place and attaches them to element's command.
// 0, or 1 on failure (args left to the caller).
int ox_cmd_filler(t_data *data, t_list *element, char **args);

// New text: the word str with its $ references expanded; null on failure.
char *ox_env_filler(t_data *data, const char *str);
