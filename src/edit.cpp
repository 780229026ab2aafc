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
