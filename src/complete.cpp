#include "complete.h"

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "edit.h"
#include "env.h"
#include "execution.h"
#include "line.h"

namespace
{

// The shell's environment: completion reads its PATH as it is at the time.
t_list **g_env = nullptr;

// What this shell reads in a word as more than itself, outside quotes.
bool ox_is_special(char c)
{
    return ox_is_operator(c) || ox_is_blank(c) || c == '$' || c == '"' || c == '\'';
}

// The names one completion finds: sorted, each once, owned.
struct s_names {
    char *bytes; // a table of char *, grown by ox_reserve
    size_t len;
    size_t cap; // in bytes
    int failed; // memory ran out: the completion gives nothing
};
typedef s_names t_names;

char **ox_names_tab(t_names *names)
{
    return reinterpret_cast<char **>(names->bytes);
}

// Takes name over: put in its place, or released when it is there already
// (a program in two PATH directories) or when memory runs out.
void ox_names_add(t_names *names, char *name)
{
    if (name == nullptr || names->failed != 0) {
        names->failed = 1;
        free(name);
        return;
    }
    size_t lo = 0;
    size_t hi = names->len;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int cmp = ox_strcmp(ox_names_tab(names)[mid], name);
        if (cmp == 0) {
            free(name);
            return;
        }
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t used = names->len * sizeof(char *);
    if (ox_reserve(&names->bytes, used, &names->cap, used + sizeof(char *)) != 0) {
        names->failed = 1;
        free(name);
        return;
    }
    char **tab = ox_names_tab(names);
    for (size_t i = names->len; i > lo; --i)
        tab[i] = tab[i - 1];
    tab[lo] = name;
    names->len++;
}

void ox_names_clear(t_names *names)
{
    for (size_t i = 0; i < names->len; ++i)
        free(ox_names_tab(names)[i]);
    free(names->bytes);
}

// dir and name as one path: a '/' between them unless dir is empty or ends
// with one.
char *ox_join_path(const char *dir, const char *name)
{
    const size_t n = ox_strlen(dir);
    return ox_strmerger(3, dir, n == 0 || dir[n - 1] == '/' ? "" : "/", name);
}

// How an entry of a directory found at path goes into the names, if it does.
typedef void (*t_namer)(t_names *names, const char *path, const char *name);

// A file, with a '/' after a directory's name.
void ox_add_file(t_names *names, const char *path, const char *name)
{
    struct stat st;
    const bool dir = stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    ox_names_add(names, dir ? ox_strjoin(name, "/") : ox_strdup(name));
}

// A file the program lookup would run.
void ox_add_program(t_names *names, const char *path, const char *name)
{
    if (ox_is_program(path))
        ox_names_add(names, ox_strdup(name));
}

// Hands every entry of dir (the working directory when empty) whose name
// begins with prefix to add; names that begin with '.' only when prefix does.
void ox_add_entries(t_names *names, const char *dir, const char *prefix, t_namer add)
{
    DIR *d = opendir(*dir != '\0' ? dir : ".");
    if (d == nullptr)
        return;
    const size_t n = ox_strlen(prefix);
    for (const dirent *e = readdir(d); e != nullptr && names->failed == 0; e = readdir(d)) {
        if (ox_strncmp(e->d_name, prefix, n) != 0 || (e->d_name[0] == '.' && prefix[0] != '.'))
            continue;
        char *path = ox_join_path(dir, e->d_name);
        if (path == nullptr)
            names->failed = 1;
        else
            add(names, path, e->d_name);
        free(path);
    }
    closedir(d);
}

// The built-ins and the programs of the PATH directories.
void ox_add_commands(t_names *names, const char *prefix)
{
    const size_t n = ox_strlen(prefix);
    for (int i = 0; ox_builtin_name(i) != nullptr; ++i)
        if (ox_strncmp(ox_builtin_name(i), prefix, n) == 0)
            ox_names_add(names, ox_strdup(ox_builtin_name(i)));
    char **dirs = ox_split(get_value_by_key("PATH", g_env), ':');
    if (dirs == nullptr) {
        names->failed = 1;
        return;
    }
    for (size_t i = 0; dirs[i] != nullptr; ++i)
        ox_add_entries(names, dirs[i], prefix, ox_add_program);
    ox_freer_tab(dirs);
}

// The length of what every name begins with: the first and the last of the
// sorted names share it.
size_t ox_common_len(t_names *names)
{
    const char *first = ox_names_tab(names)[0];
    const char *last = ox_names_tab(names)[names->len - 1];
    size_t n = 0;
    while (first[n] != '\0' && first[n] == last[n])
        n++;
    return n;
}

// The text Readline puts in place of the line from start to end: the line
// up to the word, then the word for what the names share, as this shell
// reads it. One name is whole, a directory's without the space Readline
// adds after a file's. Several give their common start, or leave the word
// as typed when that adds nothing to it.
char *ox_insertion(t_names *names, const char *dir, size_t typed, size_t start, size_t word,
                   size_t end)
{
    const t_edit_table *edit = ox_edit();
    const size_t common = ox_common_len(names);
    const char *first = ox_names_tab(names)[0];
    *edit->completion_suppress_append = names->len > 1 || first[common - 1] == '/';
    if (names->len > 1 && common <= typed)
        return ox_substr(*edit->line_buffer, start, end - start);
    char *shared = ox_substr(first, 0, common);
    char *literal = shared != nullptr ? ox_strjoin(dir, shared) : nullptr;
    char *quoted = literal != nullptr ? ox_quote_word(literal) : nullptr;
    char *before = ox_substr(*edit->line_buffer, start, word - start);
    char *text = quoted != nullptr && before != nullptr ? ox_strjoin(before, quoted) : nullptr;
    ox_freer_ultimate(4, shared, literal, quoted, before);
    return text;
}

// The names as Readline lists them: each made visible, as the prompt shows
// a name, in place. Readline only lists them; what goes into the line is the
// insertion, made from the names as they are. 0, or 1 when memory runs out.
int ox_names_visible(t_names *names)
{
    char **tab = ox_names_tab(names);
    for (size_t i = 0; i < names->len; ++i) {
        char *shown = ox_visible(tab[i]);
        if (shown == nullptr)
            return 1;
        free(tab[i]);
        tab[i] = shown;
    }
    return 0;
}

// Readline's table: the insertion, then the names to list when there are
// several. Takes names over; null when memory runs out.
char **ox_matches(t_names *names, char *insertion)
{
    const size_t used = names->len * sizeof(char *);
    if (insertion == nullptr || (names->len > 1 && ox_names_visible(names) != 0) ||
        ox_reserve(&names->bytes, used, &names->cap, used + 2 * sizeof(char *)) != 0) {
        free(insertion);
        ox_names_clear(names);
        return nullptr;
    }
    char **tab = ox_names_tab(names);
    if (names->len == 1) {
        free(tab[0]);
        tab[1] = nullptr;
    } else {
        for (size_t i = names->len; i > 0; --i)
            tab[i] = tab[i - 1];
        tab[names->len + 1] = nullptr;
    }
    tab[0] = insertion;
    return tab;
}

// The completion itself, for Readline. text is the line up to the cursor:
// no break characters, so that the word is found here, quotes and all.
char **ox_complete(const char *text, int start, int end)
{
    (void)text;
    const t_edit_table *edit = ox_edit();
    const char *line = *edit->line_buffer;
    // Never Readline's own file names: they come with backslashes and ~ forms.
    *edit->attempted_completion_over = 1;
    // Every name inserted at once, or one after the other, would each take
    // the whole line's place.
    if (*edit->completion_type == '*' || *edit->completion_type == '%')
        return nullptr;
    size_t word;
    const int kind = ox_completion_word(line, static_cast<size_t>(end), &word);
    if (word < static_cast<size_t>(start))
        return nullptr;
    // The literal text typed, cut after its last '/': the directory, and the
    // start of a name in it.
    char *typed = ox_unquote(line + word, end - word);
    size_t slash = typed != nullptr ? ox_strlen(typed) : 0;
    while (slash > 0 && typed[slash - 1] != '/')
        slash--;
    char *dir = typed != nullptr ? ox_substr(typed, 0, slash) : nullptr;
    t_names names = {nullptr, 0, 0, dir == nullptr};
    if (dir != nullptr && kind == kCompleteCommand && slash == 0)
        ox_add_commands(&names, typed);
    else if (dir != nullptr)
        ox_add_entries(&names, dir, typed + slash, ox_add_file);
    char **matches = nullptr;
    int failed = names.failed;
    if (failed == 0 && names.len > 0) {
        const size_t base = ox_strlen(typed + slash);
        matches = ox_matches(&names, ox_insertion(&names, dir, base, start, word, end));
        failed = matches == nullptr;
    } else {
        ox_names_clear(&names);
    }
    if (failed != 0)
        ox_malloc_failed();
    ox_freer_ultimate(2, typed, dir);
    return matches;
}

} // namespace

int ox_completion_word(const char *line, size_t end, size_t *start)
{
    int state = 0;
    int command = 1; // no word yet in this command
    int target = 0;  // a redirection operator waits for its word
    int in_word = 0;
    *start = 0;
    for (size_t i = 0; i < end; ++i) {
        const char c = line[i];
        if (state == 0 && (ox_is_blank(c) || ox_is_operator(c))) {
            if (in_word != 0) {
                command = command != 0 && target != 0;
                target = 0;
            }
            in_word = 0;
            if (c == '|') {
                command = 1;
                target = 0;
            } else if (!ox_is_blank(c)) {
                target = 1;
            }
            *start = i + 1;
        } else {
            in_word = 1;
        }
        state = ox_quote_step(state, c);
    }
    return command != 0 && target == 0 ? kCompleteCommand : kCompleteFile;
}

char *ox_unquote(const char *word, size_t len)
{
    char *text = static_cast<char *>(malloc(len + 1));
    if (text == nullptr)
        return nullptr;
    size_t n = 0;
    int state = 0;
    for (size_t i = 0; i < len && word[i] != '\0'; ++i) {
        const int next = ox_quote_step(state, word[i]);
        if (next == state)
            text[n++] = word[i];
        state = next;
    }
    text[n] = '\0';
    return text;
}

char *ox_quote_word(const char *name)
{
    int special = 0;
    for (const char *c = name; *c != '\0'; ++c)
        special |= ox_is_special(*c);
    if (special == 0)
        return ox_strdup(name);
    if (!ox_is_in(name, '\''))
        return ox_strmerger(3, "'", name, "'");
    if (!ox_is_in(name, '"') && !ox_is_in(name, '$'))
        return ox_strmerger(3, "\"", name, "\"");
    // Single quotes hold everything but the single quote, which double
    // quotes hold: each run in its own kind, the pieces side by side.
    const size_t len = ox_strlen(name);
    char *text = static_cast<char *>(malloc(3 * len + 1));
    if (text == nullptr)
        return nullptr;
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        const bool single = name[i] == '\'';
        const char quote = single ? '"' : '\'';
        text[n++] = quote;
        while (i < len && (name[i] == '\'') == single)
            text[n++] = name[i++];
        text[n++] = quote;
    }
    text[n] = '\0';
    return text;
}

void ox_complete_init(t_list **env)
{
    const t_edit_table *edit = ox_edit();
    if (edit == nullptr)
        return;
    g_env = env;
    *edit->attempted_completion_function = ox_complete;
    *edit->completer_word_break_characters = "";
    *edit->completer_quote_characters = nullptr;
}
