#include "edit.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

#include "reader.h"
#include "tindle.h"

namespace
{

// Where the module is, from the build (CMakeLists.txt): the installed
// directory relative to the binary directory, and the package's path. A
// build that does not say, the fuzzer's, never loads it.
#ifndef TINDLE_MODULE_NAME
#define TINDLE_MODULE_NAME "readline.so"
#define TINDLE_MODULE_FROM_BIN "../lib/tindle"
#define TINDLE_MODULE_PACKAGED "/usr/lib/tindle/readline.so"
#endif
constexpr char kModuleName[] = TINDLE_MODULE_NAME;
constexpr char kModuleFromBin[] = TINDLE_MODULE_FROM_BIN;
constexpr char kModulePackaged[] = TINDLE_MODULE_PACKAGED;

const t_edit_table *g_table = nullptr;
bool g_tried = false;

// What the key handlers read: whether a line is being read, and its prompt.
volatile sig_atomic_t g_reading = 0;
const char *volatile g_prompt = nullptr;

// Loads the module at path. 0; or 1 after the message.
int ox_edit_open(const char *path)
{
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        ox_eprintf("tindle: readline: %s\n", dlerror());
        return 1;
    }
    void *getter = dlsym(module, TINDLE_EDIT_TABLE_SYMBOL);
    if (getter == nullptr) {
        ox_eprintf("tindle: readline: %s\n", dlerror());
        dlclose(module);
        return 1;
    }
    const t_edit_table *table = reinterpret_cast<t_edit_table_getter *>(getter)();
    if (table == nullptr || table->size != sizeof(t_edit_table)) {
        ox_eprintf("tindle: readline: %s: made for another build of tindle\n", path);
        dlclose(module);
        return 1;
    }
    g_table = table;
    return 0;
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

// Whether the locale Readline takes from the environment is UTF-8: the
// codeset of the first of LC_ALL, LC_CTYPE and LANG that is set.
bool ox_utf8_locale(void)
{
    const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char *name = nullptr;
    for (const char *var : vars) {
        name = getenv(var);
        if (name != nullptr && *name != '\0')
            break;
    }
    if (name == nullptr || *name == '\0')
        return false;
    const char *set = ox_strchr(name, '.');
    if (set == nullptr)
        return false;
    const char kUtf8[] = "utf8";
    size_t n = 0;
    for (const char *c = set + 1; *c != '\0' && *c != '@'; ++c) {
        if (*c == '-')
            continue;
        const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
        if (n >= sizeof kUtf8 - 1 || lower != kUtf8[n])
            return false;
        n++;
    }
    return n == sizeof kUtf8 - 1;
}

// The length of the UTF-8 character at s when it is well formed and
// printable (no C1 control, U+0080 to U+009F); else 0.
size_t ox_utf8_printable(const unsigned char *s)
{
    size_t len;
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    if (s[0] >= 0xc2 && s[0] <= 0xdf)
        len = 2;
    else if (s[0] >= 0xe0 && s[0] <= 0xef)
        len = 3;
    else if (s[0] >= 0xf0 && s[0] <= 0xf4)
        len = 4;
    else
        return 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if (s[0] == 0xe0)
        lo = 0xa0;
    else if (s[0] == 0xed)
        hi = 0x9f;
    else if (s[0] == 0xf0)
        lo = 0x90;
    else if (s[0] == 0xf4)
        hi = 0x8f;
    if (s[1] < lo || s[1] > hi)
        return 0;
    for (size_t i = 2; i < len; i++)
        if (s[i] < 0x80 || s[i] > 0xbf)
            return 0;
    if (s[0] == 0xc2 && s[1] < 0xa0)
        return 0;
    return len;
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
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof exe)
        return ox_edit_open(kModulePackaged);
    size_t dir = static_cast<size_t>(n);
    while (dir > 0 && exe[dir - 1] != '/')
        dir--;
    exe[dir] = '\0';
    char *installed = ox_edit_installed(exe);
    char *beside = ox_strjoin(exe, kModuleName);
    int failed = 1;
    if (installed == nullptr || beside == nullptr)
        ox_malloc_failed();
    else if (access(installed, F_OK) != 0 && access(beside, F_OK) == 0)
        failed = ox_edit_open(beside);
    else
        failed = ox_edit_open(installed);
    ox_freer_ultimate(2, installed, beside);
    return failed;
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
        line = ox_read_line(ox_script_fd());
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
    return ox_visible_in(text, ox_utf8_locale());
}

long ox_visible_tab(char **tab, size_t n)
{
    const bool utf8 = ox_utf8_locale();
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
