// pwd, and the working directory as text for the prompt and cd.
#include <cstdlib>
#include <unistd.h>

#include "builtins/builtins.h"

namespace
{

constexpr size_t kPathSize = 4096;

} // namespace

int pwd(int fd)
{
    char path[kPathSize];
    if (getcwd(path, kPathSize) == nullptr) {
        ox_putendl_fd("Error getcwd", fd);
        return 1;
    }
    ox_putendl_fd(path, fd);
    return 0;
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
