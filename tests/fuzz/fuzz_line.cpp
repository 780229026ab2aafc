// libFuzzer entry: one input is one typed line, taken through every stage of
// the line handler that starts no program.
#include <sanitizer/common_interface_defs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scratch.h"
#include "stage_walk.h"

namespace
{

// Descriptors above 2 that may be open between runs are those open before the
// first one (libFuzzer's own); the check stops at kHighestFd.
constexpr int kHighestFd = 64;
// Each here-document forks, and a fork under ASan takes milliseconds: a line
// of a thousand would pass for a hang. Past this many "<<" a line is skipped.
constexpr size_t kMostHeredocs = 16;

std::string g_scratch;
// Status of the last child that did not end with 0, else 0.
int g_child_failed = 0;

void remove_scratch()
{
    scratch::remove_tree(g_scratch);
}

bool has_flag(const std::vector<std::string> &args, const char *flag)
{
    for (const std::string &arg : args) {
        if (arg.rfind(flag, 0) == 0)
            return true;
    }
    return false;
}

// The runs work in a scratch directory, so libFuzzer's paths are made absolute
// first: the inputs and corpus folders, and the flags that name a file. Where
// no artifact prefix is given, crash inputs go to the folder it started in.
// The stages' messages go to descriptor 2: -close_fd_mask=2 points it at
// /dev/null once, keeping libFuzzer's reports and the sanitizers' on a copy of
// the real one. A flag given on the command line wins.
void fix_args(int *argc, char ***argv, const std::string &cwd)
{
    static std::vector<std::string> args;
    static std::vector<char *> ptrs;
    const char *const paths[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};

    args.assign(*argv, *argv + *argc);
    for (size_t i = 1; i < args.size(); i++) {
        std::string &arg = args[i];
        if (arg.empty())
            continue;
        if (arg[0] != '-') {
            if (arg[0] != '/')
                arg = cwd + "/" + arg;
            continue;
        }
        for (const char *flag : paths) {
            const size_t n = std::strlen(flag);
            if (arg.compare(0, n, flag) == 0 && arg.size() > n && arg[n] != '/')
                arg = flag + cwd + "/" + arg.substr(n);
        }
    }
    if (!has_flag(args, "-artifact_prefix="))
        args.push_back("-artifact_prefix=" + cwd + "/");
    if (!has_flag(args, "-close_fd_mask="))
        args.push_back("-close_fd_mask=2");
    ptrs.clear();
    for (std::string &arg : args)
        ptrs.push_back(arg.data());
    ptrs.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = ptrs.data();
}

// Written where the sanitizers report, which stays visible.
[[noreturn]] void fail(const char *what)
{
    __sanitizer_report_error_summary(what);
    std::abort();
}

} // namespace

// A here-document is read in a forked child: a sanitizer report there ends
// only the child, and the shell does not look at its status. The link wraps
// waitpid (-Wl,--wrap=waitpid) so that the run can.
extern "C" pid_t __real_waitpid(pid_t pid, int *status, int options);
extern "C" pid_t __wrap_waitpid(pid_t pid, int *status, int options)
{
    int got = 0;
    const pid_t r = __real_waitpid(pid, &got, options);

    if (r > 0 && !(WIFEXITED(got) && WEXITSTATUS(got) == 0))
        g_child_failed = got;
    if (status != nullptr)
        *status = got;
    return r;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr)
        fail("tindle-fuzz: no working directory");
    fix_args(argc, argv, here);
    g_scratch = scratch::make("tindle-fuzz");
    if (g_scratch.empty() || chdir(g_scratch.c_str()) != 0)
        fail("tindle-fuzz: no scratch directory");
    std::atexit(remove_scratch);
    // Before anything asks whether standard input is a terminal: it must not be.
    if (walk::install_stdin() != 0)
        fail("tindle-fuzz: no standard input file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<int> known = walk::open_fds(3, kHighestFd);

    const std::string line = walk::first_line(data, size);
    size_t heredocs = 0;
    for (size_t at = line.find("<<"); at != std::string::npos; at = line.find("<<", at + 2))
        heredocs++;
    if (heredocs > kMostHeredocs)
        return 0;
    walk::rewind_stdin();
    const walk::Result result = walk::run_line(line);
    walk::empty_dir(".");
    if (result.bad_cut)
        fail("tindle-fuzz: a redirection stage cut the wrong words");
    if (result.bad_fds != 0)
        fail("tindle-fuzz: a command's descriptor was closed or lacked close-on-exec");
    if (g_child_failed != 0) {
        char what[80];
        std::snprintf(what, sizeof what,
                      "tindle-fuzz: a here-document child ended with status 0x%x",
                      static_cast<unsigned>(g_child_failed));
        fail(what);
    }
    const std::vector<int> now = walk::open_fds(3, kHighestFd);
    if (now != known) {
        for (const int fd : now) {
            if (std::find(known.begin(), known.end(), fd) == known.end()) {
                char what[64];
                std::snprintf(what, sizeof what, "tindle-fuzz: descriptor %d left open", fd);
                fail(what);
            }
        }
        fail("tindle-fuzz: a descriptor libFuzzer held was closed");
    }
    return 0;
}
