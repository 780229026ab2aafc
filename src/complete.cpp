#include "complete.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edit.h"
#include "env.h"
#include "execution.h"
#include "line.h"

namespace
{

// The shell's environment: completion reads its PATH as it is at the time.
t_list **g_env = nullptr;

// ox_strncmp's length for the whole of both texts.
constexpr size_t kWhole = SIZE_MAX;

// What this shell reads in a word as more than itself, outside quotes.
bool ox_is_special(char c)
{
    return ox_is_operator(c) || ox_is_blank(c) || c == '$' || c == '"' || c == '\'';
}

// A text to sort, with the 8 bytes that follow what every text shares as one
// number, high byte first: most comparisons never reach the texts, which
// lie all over the heap.
struct s_sort_key {
    uint64_t key;
    char *name;
};
typedef s_sort_key t_sort_key;

constexpr int kKeyBytes = 8;

// The key of the text at s: its first bytes, zeros after its end.
uint64_t ox_sort_key(const char *s)
{
    uint64_t key = 0;
    bool ended = false;
    for (int i = 0; i < kKeyBytes; ++i) {
        const unsigned char c = ended ? 0 : static_cast<unsigned char>(s[i]);
        ended = c == '\0';
        key = key << 8 | c;
    }
    return key;
}

// ox_strncmp's sign for the two texts.
int ox_sort_cmp(const t_sort_key *a, const t_sort_key *b, size_t shared)
{
    if (a->key != b->key)
        return a->key < b->key ? -1 : 1;
    // Equal keys that hold an end are equal texts.
    if ((a->key & 0xff) == 0)
        return 0;
    return ox_strncmp(a->name + shared + kKeyBytes, b->name + shared + kKeyBytes, kWhole);
}

// Merge sort of the n keys, with room for n more at tmp; of equal texts the
// first is kept, the others released. The number kept, at the start.
size_t ox_merge_unique(t_sort_key *keys, size_t n, t_sort_key *tmp, size_t shared)
{
    if (n < 2)
        return n;
    const size_t half = n / 2;
    const size_t left = ox_merge_unique(keys, half, tmp, shared);
    const size_t right = half + ox_merge_unique(keys + half, n - half, tmp, shared);
    size_t i = 0;
    size_t j = half;
    size_t k = 0;
    while (i < left && j < right) {
        const int cmp = ox_sort_cmp(&keys[i], &keys[j], shared);
        if (cmp < 0) {
            tmp[k++] = keys[i++];
        } else if (cmp > 0) {
            tmp[k++] = keys[j++];
        } else {
            // Each half holds a text once: the right one goes, and the left
            // one is weighed against the next.
            free(keys[j++].name);
        }
    }
    ox_memcpy(tmp + k, keys + i, (left - i) * sizeof(t_sort_key));
    k += left - i;
    ox_memcpy(tmp + k, keys + j, (right - j) * sizeof(t_sort_key));
    k += right - j;
    ox_memcpy(keys, tmp, k * sizeof(t_sort_key));
    return k;
}

// The names one completion finds, owned: added as they come, then sorted
// once, each kept once.
struct s_names {
    char *bytes; // a table of char *, grown by ox_reserve: a slot before the
                 // names, where Readline's table puts the insertion
    size_t len;
    size_t cap; // in bytes
    int failed; // memory ran out: the completion gives nothing
};
typedef s_names t_names;

// The names, after the slot of the insertion; null before the first.
char **ox_names_tab(t_names *names)
{
    return names->bytes != nullptr ? reinterpret_cast<char **>(names->bytes) + 1 : nullptr;
}

// Takes name over: put after the others, or released when memory runs out.
void ox_names_add(t_names *names, char *name)
{
    // The slot before, the names, and a null after them.
    const size_t used = names->len != 0 ? (names->len + 1) * sizeof(char *) : 0;
    const size_t need = (names->len + 3) * sizeof(char *);
    if (name == nullptr || names->failed != 0 ||
        ox_reserve(&names->bytes, used, &names->cap, need) != 0) {
        names->failed = 1;
        free(name);
        return;
    }
    ox_names_tab(names)[names->len++] = name;
}

// The names in order, each once (a program in two PATH directories, a
// built-in that is a program too). Every one begins with the shared bytes
// typed.
void ox_names_sort(t_names *names, size_t shared)
{
    if (names->failed == 0 && ox_sort_unique(ox_names_tab(names), &names->len, shared) != 0)
        names->failed = 1;
}

void ox_names_clear(t_names *names)
{
    for (size_t i = 0; i < names->len; ++i)
        free(ox_names_tab(names)[i]);
    free(names->bytes);
}

// How an entry of the directory open at dir_fd goes into the names, if it
// does; type is its d_type.
typedef void (*t_namer)(t_names *names, int dir_fd, const char *name, unsigned char type);

// A file, with a '/' after a directory's name.
void ox_add_file(t_names *names, int dir_fd, const char *name, unsigned char type)
{
    const bool dir = ox_entry_is_dir(dir_fd, name, type);
    ox_names_add(names, dir ? ox_strjoin(name, "/") : ox_strdup(name));
}

// A file the program lookup would run.
void ox_add_program(t_names *names, int dir_fd, const char *name, unsigned char type)
{
    if (ox_entry_is_program(dir_fd, name, type))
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
    const int fd = dirfd(d);
    for (const dirent *e = readdir(d); e != nullptr && names->failed == 0; e = readdir(d))
        if (ox_strncmp(e->d_name, prefix, n) == 0 && (e->d_name[0] != '.' || prefix[0] == '.'))
            add(names, fd, e->d_name, e->d_type);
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

// Readline's table: the insertion, then the names to list when there are
// several, each made visible as the prompt shows a name. Readline only lists
// them; what goes into the line is the insertion, made from the names as
// they are. Takes names over; null when memory runs out.
char **ox_matches(t_names *names, char *insertion)
{
    const long changed = names->len > 1 ? ox_visible_tab(ox_names_tab(names), names->len) : 0;
    if (insertion == nullptr || changed < 0) {
        free(insertion);
        ox_names_clear(names);
        return nullptr;
    }
    // Readline lists in byte order, as the names are sorted: it sorts them
    // again only when a name shown otherwise may have moved.
    *ox_edit()->sort_completion_matches = changed != 0;
    char **tab = reinterpret_cast<char **>(names->bytes);
    tab[0] = insertion;
    if (names->len == 1) {
        free(tab[1]);
        tab[1] = nullptr;
    } else {
        tab[names->len + 1] = nullptr;
    }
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
    const size_t base = dir != nullptr ? ox_strlen(typed + slash) : 0;
    ox_names_sort(&names, base);
    char **matches = nullptr;
    int failed = names.failed;
    if (failed == 0 && names.len > 0) {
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

int ox_sort_unique(char **tab, size_t *n, size_t shared)
{
    if (*n < 2)
        return 0;
    t_sort_key *keys = static_cast<t_sort_key *>(malloc(2 * *n * sizeof(t_sort_key)));
    if (keys == nullptr)
        return 1;
    for (size_t i = 0; i < *n; ++i)
        keys[i] = {ox_sort_key(tab[i] + shared), tab[i]};
    *n = ox_merge_unique(keys, *n, keys + *n, shared);
    for (size_t i = 0; i < *n; ++i)
        tab[i] = keys[i].name;
    free(keys);
    return 0;
}

bool ox_entry_is_dir(int dir_fd, const char *name, unsigned char type)
{
    if (type != DT_LNK && type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat st;
    return fstatat(dir_fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool ox_entry_is_program(int dir_fd, const char *name, unsigned char type)
{
    if (type == DT_DIR || faccessat(dir_fd, name, X_OK, 0) != 0)
        return false;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return true;
    struct stat st;
    return fstatat(dir_fd, name, &st, 0) == 0 && !S_ISDIR(st.st_mode);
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
