#include "edit.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include "follow.h"
#include "reader.h"
#include "source.h"
#include "tindle.h"

namespace
{

// Where the module is, from the build (CMakeLists.txt): its path under the
// configured prefix and in the package, both fixed when the shell is built,
// the installed directory relative to the binary directory, and the build
// directory, whose shell takes the module beside it. A build that does not
// say, the fuzzer's, has none of them.
#ifndef TINDLE_MODULE_NAME
#define TINDLE_MODULE_NAME "readline.so"
#define TINDLE_MODULE_FROM_BIN ""
#define TINDLE_MODULE_INSTALLED ""
#define TINDLE_MODULE_PACKAGED ""
#define TINDLE_BUILD_DIR ""
#endif
constexpr char kModuleName[] = TINDLE_MODULE_NAME;
constexpr char kModuleFromBin[] = TINDLE_MODULE_FROM_BIN;
constexpr char kModuleInstalled[] = TINDLE_MODULE_INSTALLED;
constexpr char kModulePackaged[] = TINDLE_MODULE_PACKAGED;
constexpr char kBuildDir[] = TINDLE_BUILD_DIR;

const t_edit_table *g_table = nullptr;
bool g_tried = false;

// What the key handlers read: whether a line is being read, and its prompt.
volatile sig_atomic_t g_reading = 0;
const char *volatile g_prompt = nullptr;

// What a path to the module came to: nothing there, a module that cannot
// serve, or one found (and then loaded).
enum e_module { kModuleAbsent, kModuleFailed, kModuleFound };

// Why a walk to the module stopped: the name another user can change.
struct s_module_walk {
    char *culprit;
};

// Root's, or the user's: in a setuid shell its effective user, never the
// one who started it.
bool ox_module_owner(uid_t uid)
{
    return uid == 0 || uid == geteuid();
}

// Every name on the way to the module, and the module, must be root's or the
// user's, in a directory no one else may write; a sticky one (/tmp) is
// passed to a name of root's or the user's, as the kernel's
// fs.protected_symlinks reasons. The module itself is a regular file no one
// else may write.
int ox_module_judge(const char *at, const struct stat *dir, const struct stat *entry, bool last,
                    void *ctx)
{
    auto *walk = static_cast<s_module_walk *>(ctx);
    const mode_t others = S_IWGRP | S_IWOTH;
    const bool dir_open = (dir->st_mode & others) != 0 && (dir->st_mode & S_ISVTX) == 0;
    const bool file_open = last && !S_ISLNK(entry->st_mode) && (entry->st_mode & others) != 0;
    if (!ox_module_owner(dir->st_uid) || dir_open) {
        size_t end = ox_strlen(at);
        while (end > 1 && at[end - 1] != '/')
            end--;
        walk->culprit = ox_substr(at, 0, end > 1 ? end - 1 : 1);
    } else if (!ox_module_owner(entry->st_uid) || file_open) {
        walk->culprit = ox_strdup(at);
    } else {
        return 0;
    }
    return walk->culprit != nullptr ? EACCES : ENOMEM;
}

// The line that says why the module was not loaded, owned by the caller.
char *ox_module_failure(const char *path, const char *why, const char *detail)
{
    char *line = ox_strmerger(6, "tindle: readline: ", path, ": ", why, detail, "\n");
    if (line == nullptr)
        ox_malloc_failed();
    return line;
}

// Follows path to the module, every name on the way put to the judge: its
// real path in *real, or the line that says why it cannot serve in *line.
e_module ox_module_find(const char *path, char **real, char **line)
{
    s_module_walk walk = {nullptr};
    t_followed end;
    const int err = ox_follow(path, ox_module_judge, &walk, &end);
    e_module found = kModuleFailed;
    if (err == ENOENT || err == ENOTDIR || (err == 0 && !end.exists))
        found = kModuleAbsent;
    else if (err == EACCES && walk.culprit != nullptr)
        *line = ox_module_failure(path, "refused: another user can change ", walk.culprit);
    else if (err != 0)
        *line = ox_module_failure(path, "cannot open shared object file: ", ox_strerror(err));
    else if (!S_ISREG(end.st.st_mode))
        *line = ox_module_failure(path, "refused: ", "not a regular file");
    else if ((*real = ox_strmerger(3, end.dir, end.dir[1] == '\0' ? "" : "/", end.name)) == nullptr)
        ox_malloc_failed();
    else
        found = kModuleFound;
    ox_follow_free(&end);
    free(walk.culprit);
    return found;
}

// Loads the module at real, the path that path led to. Null; or the line
// that says why it cannot serve.
char *ox_module_load(const char *real, const char *path)
{
    void *module = dlopen(real, RTLD_NOW | RTLD_LOCAL);
    void *getter = module != nullptr ? dlsym(module, TINDLE_EDIT_TABLE_SYMBOL) : nullptr;
    const t_edit_table *table =
        getter != nullptr ? reinterpret_cast<t_edit_table_getter *>(getter)() : nullptr;
    if (table != nullptr && table->size == sizeof(t_edit_table)) {
        g_table = table;
        return nullptr;
    }
    char *line;
    if (getter != nullptr) {
        line = ox_module_failure(path, "made for another build of tindle", "");
    } else {
        const char *why = dlerror();
        line = ox_strmerger(3, "tindle: readline: ", why != nullptr ? why : path, "\n");
    }
    if (module != nullptr)
        dlclose(module);
    return line;
}

// Loads the module at path, once every name on the way to it is root's or
// the user's: it is loaded by its real path, which no one else can change.
// On failure *failure is the line that says why, when none is kept yet.
e_module ox_edit_open(const char *path, char **failure)
{
    char *real = nullptr;
    char *line = nullptr;
    const e_module found = ox_module_find(path, &real, &line);
    if (found == kModuleFound)
        line = ox_module_load(real, path);
    free(real);
    if (found == kModuleAbsent || g_table != nullptr)
        return found;
    if (*failure == nullptr)
        *failure = line;
    else
        free(line);
    return kModuleFailed;
}

// The module's paths from the binary's directory dir (with its last '/'):
// the installed layout, each leading "../" taken off dir, and beside the
// binary. Null after the message when memory runs out.
char *ox_edit_installed(const char *dir)
{
    size_t end = ox_strlen(dir);
    const char *rel = kModuleFromBin;
    while (rel[0] == '.' && rel[1] == '.' && (rel[2] == '/' || rel[2] == '\0')) {
        rel += rel[2] == '/' ? 3 : 2;
        if (end > 1)
            end--;
        while (end > 1 && dir[end - 1] != '/')
            end--;
    }
    char *base = ox_substr(dir, 0, end);
    char *path = base != nullptr ? ox_strmerger(4, base, rel, *rel != '\0' ? "/" : "", kModuleName)
                                 : nullptr;
    free(base);
    return path;
}

// The length of the UTF-8 character at s when it is well formed and
// printable (no C1 control, U+0080 to U+009F); else 0.
size_t ox_utf8_printable(const unsigned char *s)
{
    unsigned code = 0;
    const size_t len = ox_utf8_char(reinterpret_cast<const char *>(s), &code);
    return code >= 0x80 && code < 0xa0 ? 0 : len;
}

// Adds the visible form of the byte c at out: ^X for a control character,
// M- and the form of its low seven bits from 0x80. The count added.
size_t ox_visible_byte(unsigned char c, char *out)
{
    size_t n = 0;
    if (c >= 0x80) {
        out[n++] = 'M';
        out[n++] = '-';
        c = static_cast<unsigned char>(c & 0x7f);
    }
    if (c < 0x20 || c == 0x7f) {
        out[n++] = '^';
        c = c == 0x7f ? '?' : static_cast<unsigned char>(c + '@');
    }
    out[n++] = static_cast<char>(c);
    return n;
}

// The length of the character at s that the terminal is shown as it is: a
// printable ASCII byte, or in a UTF-8 locale a printable character; else 0.
size_t ox_as_is(const unsigned char *s, bool utf8)
{
    if (utf8 && s[0] >= 0x80)
        return ox_utf8_printable(s);
    return s[0] >= 0x20 && s[0] < 0x7f ? 1 : 0;
}

// Whether ox_visible gives text back unchanged.
bool ox_shows_as_is(const char *text, bool utf8)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; s[i] != '\0';) {
        const size_t ch = ox_as_is(s + i, utf8);
        if (ch == 0)
            return false;
        i += ch;
    }
    return true;
}

// ox_visible, the locale's codeset known.
char *ox_visible_in(const char *text, bool utf8)
{
    const size_t len = ox_strlen(text);
    // "M-^[": four bytes at most for one.
    char *shown = static_cast<char *>(malloc(4 * len + 1));
    if (shown == nullptr)
        return nullptr;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        const size_t ch = ox_as_is(s + i, utf8);
        if (ch != 0) {
            ox_memcpy(shown + n, text + i, ch);
            n += ch;
            i += ch;
        } else {
            n += ox_visible_byte(s[i++], shown + n);
        }
    }
    shown[n] = '\0';
    return shown;
}

} // namespace

int ox_edit_load(void)
{
    if (g_tried)
        return g_table == nullptr;
    g_tried = true;
    if (*kModuleInstalled == '\0')
        return 1;
    // Where to look: under the configured prefix first, then the installed
    // layout around the binary (a later --prefix) and beside it (a copy),
    // then the package's path. The build tree's shell takes its own build's,
    // beside it. In secure mode (setuid, setgid, capabilities) only the paths
    // fixed when the shell was built: whoever starts it chooses where its
    // binary seems to be, and what lies around it.
    const char *paths[4] = {};
    size_t count = 0;
    char *layout = nullptr;
    char *beside = nullptr;
    bool build_tree = false;
    char exe[PATH_MAX];
    const ssize_t n = getauxval(AT_SECURE) != 0 ? -1 : readlink("/proc/self/exe", exe, sizeof exe);
    if (n > 0 && static_cast<size_t>(n) < sizeof exe) {
        size_t dir = static_cast<size_t>(n);
        while (dir > 1 && exe[dir - 1] != '/')
            dir--;
        exe[dir] = '\0';
        beside = ox_strjoin(exe, kModuleName);
        layout = *kModuleFromBin != '\0' ? ox_edit_installed(exe) : ox_strdup("");
        if (beside == nullptr || layout == nullptr) {
            ox_freer_ultimate(2, layout, beside);
            ox_malloc_failed();
            return 1;
        }
        exe[dir > 1 ? dir - 1 : dir] = '\0';
        build_tree = *kBuildDir != '\0' && ox_strcmp(exe, kBuildDir) == 0;
    }
    if (!build_tree)
        paths[count++] = kModuleInstalled;
    if (layout != nullptr && !build_tree)
        paths[count++] = layout;
    if (beside != nullptr)
        paths[count++] = beside;
    if (!build_tree && ox_strcmp(kModulePackaged, kModuleInstalled) != 0)
        paths[count++] = kModulePackaged;
    // The first that loads; else the first that cannot serve says why, or
    // the place most looked for says that nothing is there.
    char *failure = nullptr;
    bool failed = false;
    for (size_t i = 0; i < count && g_table == nullptr; i++)
        if (*paths[i] != '\0' && ox_edit_open(paths[i], &failure) == kModuleFailed)
            failed = true;
    const char *missed = build_tree                             ? beside
                         : layout != nullptr && *layout != '\0' ? layout
                                                                : paths[0];
    if (g_table == nullptr && failure != nullptr)
        ox_eprintf("%s", failure);
    else if (g_table == nullptr && !failed)
        ox_eprintf("tindle: readline: %s: cannot open shared object file: %s\n", missed,
                   ox_strerror(ENOENT));
    ox_freer_ultimate(3, failure, layout, beside);
    return g_table == nullptr;
}

const t_edit_table *ox_edit(void)
{
    return g_table;
}

char *ox_edit_line(const char *prompt)
{
    g_prompt = prompt;
    g_reading = 1;
    char *line;
    if (g_table != nullptr) {
        line = g_table->readline(prompt);
    } else {
        ox_eprintf("%s", prompt);
        line = ox_read_line(ox_source()->fd);
    }
    g_reading = 0;
    g_prompt = nullptr;
    return line;
}

void ox_edit_add_history(const char *line)
{
    if (g_table != nullptr)
        g_table->add_history(line);
}

void ox_edit_stifle_history(int max)
{
    if (g_table != nullptr)
        g_table->stifle_history(max);
}

void ox_edit_clear_history(void)
{
    if (g_table != nullptr)
        g_table->clear_history();
}

int ox_edit_reading(void)
{
    return g_reading;
}

void ox_edit_redraw(void)
{
    if (!g_reading)
        return;
    if (g_table == nullptr) {
        ox_eprintf("\n%s", g_prompt);
        return;
    }
    ox_putchar_fd('\n', 1);
    g_table->on_new_line();
    g_table->redisplay();
}

char *ox_visible(const char *text)
{
    return ox_visible_in(text, ox_locale_utf8());
}

long ox_visible_tab(char **tab, size_t n)
{
    const bool utf8 = ox_locale_utf8();
    long changed = 0;
    for (size_t i = 0; i < n; ++i) {
        if (ox_shows_as_is(tab[i], utf8))
            continue;
        char *shown = ox_visible_in(tab[i], utf8);
        if (shown == nullptr)
            return -1;
        free(tab[i]);
        tab[i] = shown;
        changed++;
    }
    return changed;
}
