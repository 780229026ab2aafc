// pwd, and the working directory as text for the prompt and cd.
#include <cstdlib>
#include <unistd.h>

#include "builtins/builtins.h"

namespace
{

constexpr size_t kPathSize = 4096;

} // namespace

// 0; 1 when the directory cannot be read, or after its message when the
// output refused the bytes.
int pwd(int fd)
{
    char path[kPathSize];
    t_out out;
    ox_out_init(&out, fd);
    const int unreadable = getcwd(path, kPathSize) == nullptr;
    ox_put_str(&out, unreadable ? "Error getcwd" : path);
    ox_put(&out, "\n", 1);
    return ox_out_end(&out, "pwd") | unreadable;
}

char *get_pwd(int fd)
{
    char *path = static_cast<char *>(ox_calloc(kPathSize, 1));
    if (path == nullptr)
        return nullptr;
    if (getcwd(path, kPathSize) == nullptr) {
        ox_putendl_fd("Error getcwd", fd);
        free(path);
        return nullptr;
    }
    return path;
}
