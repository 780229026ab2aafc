// libFuzzer entry: one input is one typed line, taken through the shell's own
// line handler up to its built command list (ox_line_prepare, as ox_tindle
// calls it), nothing run. Besides the sanitizers, each run checks what a user
// of the handler sees: the verdict and the status it gives, the commands'
// words against the slow reference, their descriptors, how much of standard
// input the documents took, and that no descriptor is left open.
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

#include "reader.h"
#include "scratch.h"
#include "shell.h"
#include "stage_walk.h"

namespace
{

// A run must leave open the descriptors above 2 it found open: libFuzzer's,
// and those of the symbolizer the sanitizers start when libFuzzer names a
// newly covered routine, between two runs. The check stops at kHighestFd.
constexpr int kHighestFd = 64;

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

// Without a terminal no stage forks: the shell reads its documents itself.
// Should one fork again, a sanitizer report in the child would end only the
// child; the link wraps waitpid (-Wl,--wrap=waitpid) so that the run sees
// how every child ended.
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
    // The source is standard input, no terminal, as the shell's is until
    // it is told otherwise.
    if (walk::install_stdin() != 0)
        fail("tindle-fuzz: no standard input file");
    return 0;
}

namespace
{

// The verdict and the status agree with the handler's rules, for a shell
// that never runs out of memory, reads no terminal and meets no read error.
void check_verdict(const walk::Result &result)
{
    switch (result.verdict) {
    case kLineEndShell:
        // Only a line the syntax check refuses ends the shell: 2.
        if (result.exit_code != 2)
            fail("tindle-fuzz: the shell ends on a status other than 2");
        return;
    case kLineDone:
        // A line a redirection check rejects: 2 (a document that could not
        // be had, 1, needs a failure these runs never make).
        if (result.exit_code != 2)
            fail("tindle-fuzz: a dropped line got a status other than 2");
        return;
    case kLineReady:
        // The status stays, but for redirections alone of which one failed.
        if (result.exit_code != walk::kPreviousStatus &&
            !(result.exit_code == 1 && result.cmds.empty()))
            fail("tindle-fuzz: a built list changed the status");
        return;
    default:
        fail("tindle-fuzz: the handler gave no verdict it has");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<int> known = walk::open_fds(3, kHighestFd);
    const std::string line = walk::first_line(data, size);
    walk::rewind_stdin();
    const walk::Result result = walk::run_line(line);
    walk::empty_dir(".");
    check_verdict(result);
    if (result.bad_cut)
        fail("tindle-fuzz: the commands' words are not the line's less its redirections");
    if (result.bad_fds != 0)
        fail("tindle-fuzz: a command's descriptor was closed or lacked close-on-exec");
    if (result.bad_documents)
        fail("tindle-fuzz: standard input was read past or short of the line's documents");
    if (result.bad_shortcut)
        fail("tindle-fuzz: the normaliser's shortcut kept a line its passes would change");
    if (g_child_failed != 0) {
        char what[80];
        std::snprintf(what, sizeof what, "tindle-fuzz: a child ended with status 0x%x",
                      static_cast<unsigned>(g_child_failed));
        fail(what);
    }
    const std::vector<int> now = walk::open_fds(3, kHighestFd);
    if (now != known) {
        for (const int fd : now) {
            if (std::find(known.begin(), known.end(), fd) == known.end()) {
                char link[64];
                char target[256] = "?";
                std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
                const ssize_t n = readlink(link, target, sizeof target - 1);
                target[n > 0 ? n : 1] = '\0';
                char what[384];
                std::snprintf(what, sizeof what, "tindle-fuzz: descriptor %d left open, on %s", fd,
                              target);
                fail(what);
            }
        }
        fail("tindle-fuzz: a descriptor the run found open was closed");
    }
    return 0;
}
