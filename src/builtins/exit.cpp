// exit: whether the shell ends, and with which status.
#include "builtins/builtins.h"

namespace
{

// Writes one exit message, without a line end, to descriptor 2; returns err.
int error(int err, const char *reason, const char *problem)
{
    ox_putstr_fd("tindle: exit ", 2);
    if (problem != nullptr) {
        ox_putstr_fd(problem, 2);
        ox_putstr_fd(": ", 2);
    }
    ox_putstr_fd(reason, 2);
    return err;
}

} // namespace

// 0 to 255: end the shell with that status; -1: stay (too many arguments).
// A non-numeric first argument wins over a surplus of arguments.
int ox_exit(char **args)
{
    if (args[0] == nullptr)
        return 0;
    const int err = ox_atoi_check(args[0]);
    if (err == 1)
        return error(1, "numeric argument required", args[0]);
    if (args[1] != nullptr)
        return error(-1, "too many arguments", nullptr);
    if (err == 2)
        return error(2, "numeric argument required", args[0]);
    return ((ox_atoi(args[0]) % 256) + 256) % 256;
}
