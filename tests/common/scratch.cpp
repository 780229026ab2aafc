/*
 * Gives tests a directory of their own and a merged environment list. A caller makes the directory
 * from a mkdtemp template under the temporary root, works in it, and later hands its path back for
 * removal, which walks the tree through directory descriptors. The environment merge stands apart
 * from both and works only on its arguments. No state is kept between calls.
 */
#include "scratch.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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
    // When the path cannot be resolved the directory exists all the same, so its unresolved name
    // is returned and can still be removed.
    if (realpath(tmpl.c_str(), real) == nullptr)
        return tmpl;
    return real;
}

namespace
{

// Each name taken from its directory's descriptor: a tree deeper than
// PATH_MAX (a test of long working directories makes one) goes too.
void remove_at(int dir_fd, const char *name)
{
    // A symbolic link is examined itself and unlinked like a file, so what it points to outside
    // the tree stays.
    struct stat st;
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(dir_fd, name, 0);
        return;
    }
    // A directory a test made unreadable is opened again; where that fails
    // the removal fails too, and leaves it.
    if (fchmodat(dir_fd, name, 0700, 0) != 0) {
    }
    const int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr && fd >= 0)
        close(fd);
    if (dir != nullptr) {
        // The names are gathered before any is removed, so the directory does not change while
        // readdir walks it.
        std::vector<std::string> names;
        while (const dirent *e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        }
        for (const auto &n : names)
            remove_at(dirfd(dir), n.c_str());
        closedir(dir);
    }
    unlinkat(dir_fd, name, AT_REMOVEDIR);
}

} // namespace

void remove_tree(const std::string &path)
{
    remove_at(AT_FDCWD, path.c_str());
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
    // Fixed before anything is appended, so only defaults are overridden: A=1 with the entries B=2
    // and B=3 gives all three, while A=2 and A=3 leave just A=3.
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
