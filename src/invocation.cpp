// The shell's arguments: options, -c TEXT, FILE, --help, --version.
#include "invocation.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "options.h"
#include "process.h"
#include "tindle.h"
#include "tindle_version.h"

namespace
{

// Each use prints this text through a "%s" format, so a percent sign added here would come out as
// it stands.
const char kUsage[] = "usage: tindle [-eilsvx] [-o OPTION] [FILE | -c TEXT]\n"
                      "  tindle          read lines from standard input (with a prompt at a\n"
                      "                  terminal)\n"
                      "  tindle FILE     read the lines of FILE (a first line starting with #!\n"
                      "                  is skipped)\n"
                      "  tindle -c TEXT  run the lines of TEXT\n"
                      "  -s              read the lines from standard input\n"
                      "  -i              interactive: prompts even without a terminal\n"
                      "  -l, --login     a login shell (it reads no file all the same)\n"
                      "  -e              end after the first line whose status is not 0\n"
                      "  -x              write each command to standard error before it runs\n"
                      "  -v              write each line to standard error as it is read\n"
                      "  -o errexit, -o xtrace, -o verbose   the same as -e, -x, -v\n"
                      "  --help          show this text\n"
                      "  --version       show the version\n";

// fmt must hold exactly one %s, which takes arg. The status is returned so that a caller can
// report and leave in one statement.
int usage_error(const char *fmt, const char *arg)
{
    ox_eprintf(fmt, arg);
    ox_eprintf("%s", kUsage);
    return kStatusRejected;
}

// The flag that -o NAME sets, or null for a name the shell does not know.
int *ox_long_option(t_options *opt, const char *name)
{
    if (ox_strcmp(name, "errexit") == 0)
        return &opt->errexit;
    if (ox_strcmp(name, "xtrace") == 0)
        return &opt->xtrace;
    if (ox_strcmp(name, "verbose") == 0)
        return &opt->verbose;
    return nullptr;
}

// What one letter of a cluster sets; null for a letter the shell does not
// know. -c and -s only say where the lines come from.
int *ox_letter_option(t_options *opt, char c, int *text, int *from_stdin)
{
    // An 'o' does not reach this switch: the loop in ox_invocation takes it first, because it
    // needs the next argument as well.
    switch (c) {
    case 'c':
        return text;
    case 's':
        return from_stdin;
    case 'i':
        return &opt->interactive;
    case 'l':
        return &opt->login;
    case 'e':
        return &opt->errexit;
    case 'x':
        return &opt->xtrace;
    case 'v':
        return &opt->verbose;
    default:
        return nullptr;
    }
}

} // namespace

int ox_invocation(int ac, char **av, t_invocation *how)
{
    t_options *opt = ox_options_edit();
    how->text = nullptr;
    how->file = nullptr;
    // login, su -l and tmux start a login shell as "-tindle".
    opt->login = ac > 0 && av[0] != nullptr && av[0][0] == '-';
    if (ac >= 2 && ox_strcmp(av[1], "--help") == 0) {
        ox_printf("%s", kUsage);
        return 0;
    }
    if (ac >= 2 && ox_strcmp(av[1], "--version") == 0) {
        ox_printf("tindle %s\n", TINDLE_VERSION);
        return 0;
    }
    int text = 0;
    int from_stdin = 0;
    int i = 1;
    for (; i < ac; i++) {
        const char *arg = av[i];
        if (ox_strcmp(arg, "--login") == 0) {
            opt->login = 1;
            continue;
        }
        // "--" ends the options; "-" alone ends them too and reads standard input.
        if (ox_strcmp(arg, "--") == 0) {
            i++;
            break;
        }
        if (ox_strcmp(arg, "-") == 0) {
            from_stdin = 1;
            i++;
            break;
        }
        if (arg[0] != '-')
            break;
        if (arg[1] == '-')
            return usage_error("tindle: %s: unknown option\n", arg);
        for (const char *c = arg + 1; *c != '\0'; c++) {
            if (*c == 'o') {
                if (i + 1 >= ac)
                    return usage_error("tindle: %s: option requires an argument\n", "-o");
                int *flag = ox_long_option(opt, av[++i]);
                if (flag == nullptr)
                    return usage_error("tindle: -o %s: unknown option\n", av[i]);
                *flag = 1;
                continue;
            }
            int *flag = ox_letter_option(opt, *c, &text, &from_stdin);
            if (flag == nullptr) {
                const char letter[] = {'-', *c, '\0'};
                return usage_error("tindle: %s: unknown option\n", letter);
            }
            *flag = 1;
        }
    }
    if (text) {
        if (i >= ac)
            return usage_error("tindle: %s: option requires an argument\n", "-c");
        how->text = av[i];
    } else if (!from_stdin && i < ac) {
        how->file = av[i];
    }
    return -1;
}

int ox_open_script(const char *file, int *fd_out)
{
    struct stat st;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    const int err = errno;
    if (fd == -1) {
        ox_eprintf("tindle: %s: %s\n", file, ox_strerror(err));
        return ox_exec_status(err);
    }
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        ox_eprintf("tindle: %s: %s\n", file, ox_strerror(EISDIR));
        return kStatusCannotRun;
    }
    *fd_out = fd;
    return -1;
}
