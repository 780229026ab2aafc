/* The Readline module: the one object that links GNU Readline and, through
 * it, the terminal library. The shell loads it only when it reads a terminal
 * (edit.cpp), so that a script never maps either of them. In C, as Readline
 * is: linked as C, it names the C library and no C++ runtime. */
#include <stdio.h>

#include <readline/history.h>
#include <readline/readline.h>

#include "edit_table.h"

static const t_edit_table kTable = {
    sizeof(t_edit_table),
    readline,
    add_history,
    stifle_history,
    rl_clear_history,
    rl_replace_line,
    rl_on_new_line,
    rl_redisplay,
    &rl_catch_signals,
    &rl_redisplay_function,
    &rl_line_buffer,
    &rl_attempted_completion_function,
    &rl_attempted_completion_over,
    &rl_completion_type,
    &rl_completion_suppress_append,
    &rl_completer_word_break_characters,
    &rl_completer_quote_characters,
    &rl_sort_completion_matches,
    &rl_pre_input_hook,
};

/* Its name is TINDLE_EDIT_TABLE_SYMBOL. */
__attribute__((visibility("default"))) const t_edit_table *tindle_edit_table_3(void)
{
    return &kTable;
}
