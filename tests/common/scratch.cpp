/*
 * Makes temporary directories, removes them again with all they hold, and lays environment entries
 * over a set of defaults. make() builds on tmp_root(), and remove_tree() calls itself for what a
 * directory contains.
 */
#include "scratch.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace scratch
{

std::string tmp_root()
{
    const char *t = std::getenv("TMPDIR");
    return (t != nullptr && *t != '\0') ? t : "/tmp";
}

std::string make(const char *name)
{
    std::string tmpl = tmp_root() + "/" + name + "-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        return "";
    char real[PATH_MAX];
    if (realpath(tmpl.c_str(), real) == nullptr)
        return tmpl;
    return real;
}

void remove_tree(const std::string &path)
{
    struct stat st;
    // lstat looks at a symbolic link itself, so a link is unlinked and the tree it points to
    // stays.
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        // Without its owner permissions a directory could be neither listed nor emptied.
        chmod(path.c_str(), 0700);
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(path, ec))
            names.push_back(e.path().string());
        for (const auto &n : names)
            remove_tree(n);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

namespace
{

std::string key_of(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

} // namespace

std::vector<std::string> environment(std::vector<std::string> defaults,
                                     const std::vector<std::string> &entries)
{
    // Just the original defaults are searched: {A=1} with B=2, B=3, A=4 gives A=4, B=2, B=3.
    const std::size_t n = defaults.size();
    for (const auto &e : entries) {
        bool replaced = false;
        for (std::size_t i = 0; i < n && !replaced; i++) {
            if (key_of(defaults[i]) == key_of(e)) {
                defaults[i] = e;
                replaced = true;
            }
        }
        if (!replaced)
            defaults.push_back(e);
    }
    return defaults;
}

} // namespace scratch
