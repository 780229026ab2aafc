// The Readline entry points and variables the shell uses, as the Readline
// module (edit_module/readline.c) hands them over. The module fills the
// table from Readline's own declarations, so its compiler checks every type
// here against Readline's. C and C++ both read this header.
#pragma once

// The module's one exported symbol, a function that gives the table. A
// layout that changes gets a new name, so that a module of another build
// fails to load instead of being called wrongly.
#define TINDLE_EDIT_TABLE_SYMBOL "tindle_edit_table_3"

typedef char **t_edit_completer(const char *text, int start, int end);
typedef void t_edit_redisplay(void);
typedef int t_edit_hook(void);

typedef struct s_edit_table {
    unsigned long size; // sizeof(s_edit_table) in the module
    char *(*readline)(const char *prompt);
    void (*add_history)(const char *line);
    void (*stifle_history)(int max);
    void (*clear_history)(void);
    void (*replace_line)(const char *text, int clear_undo);
    int (*on_new_line)(void);
    void (*redisplay)(void);
    int *catch_signals;
    t_edit_redisplay **redisplay_function;
    char **line_buffer;
    t_edit_completer **attempted_completion_function;
    int *attempted_completion_over;
    int *completion_type;
    int *completion_suppress_append;
    const char **completer_word_break_characters;
    const char **completer_quote_characters;
    int *sort_completion_matches;
    t_edit_hook **pre_input_hook; // run once the prompt shows, before a key is read
} t_edit_table;

typedef const t_edit_table *t_edit_table_getter(void);
