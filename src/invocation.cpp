// The shell's arguments: -c TEXT, FILE, --help, --version.
#include "invocation.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "reader.h"
#include "tindle.h"
#include "tindle_version.h"

namespace
{

constexpr int kUsageError = 2;
constexpr int kNotFound = 127;
constexpr int kCannotRun = 126;

const char kUsage[] = "usage: tindle [FILE | -c TEXT]\n"
                      "  tindle          read lines from standard input (with a prompt at a\n"
                      "                  terminal)\n"
                      "  tindle FILE     read the lines of FILE (a first line starting with #!\n"
                      "                  is skipped)\n"
                      "  tindle -c TEXT  run the lines of TEXT\n"
                      "  --help          show this text\n"
                      "  --version       show the version\n";

int usage_error(const char *fmt, const char *arg)
{
    ox_eprintf(fmt, arg);
    ox_eprintf("%s", kUsage);
    return kUsageError;
}

} // namespace

int ox_invocation(int ac, char **av, t_invocation *how)
{
    how->text = nullptr;
    how->file = nullptr;
    if (ac < 2)
        return -1;
    const char *arg = av[1];
    if (ox_strcmp(arg, "--help") == 0) {
        ox_printf("%s", kUsage);
        return 0;
    }
    if (ox_strcmp(arg, "--version") == 0) {
        ox_printf("tindle %s\n", TINDLE_VERSION);
        return 0;
    }
    if (ox_strcmp(arg, "-c") == 0) {
        if (ac < 3)
            return usage_error("tindle: %s: option requires an argument\n", arg);
        how->text = av[2];
        return -1;
    }
    // "--" ends the options; "-" alone is standard input, as in other shells.
    if (ox_strcmp(arg, "--") == 0) {
        how->file = ac > 2 ? av[2] : nullptr;
        return -1;
    }
    if (arg[0] == '-' && arg[1] != '\0')
        return usage_error("tindle: %s: unknown option\n", arg);
    if (ox_strcmp(arg, "-") != 0)
        how->file = arg;
    return -1;
}

int ox_open_script(const char *file)
{
    struct stat st;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    const int err = errno;
    if (fd == -1) {
        ox_eprintf("tindle: %s: %s\n", file, ox_strerror(err));
        return err == ENOENT ? kNotFound : kCannotRun;
    }
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        ox_eprintf("tindle: %s: %s\n", file, ox_strerror(EISDIR));
        return kCannotRun;
    }
    ox_reader_script_fd(fd);
    return -1;
}
