// The gateway for children: what a child is set up with, and what start-up settles.
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "ox_capture.h"
#include "process.h"

namespace
{

unsigned long long set_of(std::initializer_list<int> sigs)
{
    unsigned long long set = 0;
    for (const int sig : sigs)
        set |= 1ULL << (sig - 1);
    return set;
}

// The test itself may have been started with signals ignored (make starts its commands
// with glibc's two reserved ones ignored): they are put back at their default for the time
// of a test.
class Process : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int sig = 1; sig <= 64; sig++) {
            if (sig == SIGKILL || sig == SIGSTOP)
                continue;
            if (ox_kernel_sig_ignored(sig) && ox_kernel_sig_default(sig) == 0)
                reset_.push_back(sig);
        }
    }
    // glibc's reserved ones it cannot put back; they stay at their default.
    void TearDown() override
    {
        struct sigaction ign = {};
        ign.sa_handler = SIG_IGN;
        for (const int sig : reset_)
            sigaction(sig, &ign, nullptr);
    }
    std::vector<int> reset_;
};

std::string ignored_line(std::initializer_list<int> sigs)
{
    unsigned long long mask = 0;
    for (const int sig : sigs)
        mask |= 1ULL << (sig - 1);
    char buf[64];
    std::snprintf(buf, sizeof buf, "SigIgn:\t%016llx\n", mask);
    return buf;
}

// Runs grep on the child's own status through ox_fork, with the parent's dispositions
// changed as given for the time of the fork.
std::string child_ignores(std::initializer_list<int> ignored_here, const t_child_setup &setup)
{
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    struct sigaction old[65] = {};
    for (const int sig : ignored_here)
        sigaction(sig, &ign, &old[sig]);
    char grep[] = "/bin/grep";
    char pattern[] = "^SigIgn:";
    char file[] = "/proc/self/status";
    char *args[] = {grep, pattern, file, nullptr};
    char *env[] = {nullptr};
    const OxWritten out = ox_capture([&](int fd) {
        const t_child child = {0, fd, grep, args, env};
        const pid_t pid = ox_fork(&child, kVfork, &setup);
        EXPECT_GT(pid, 0);
        return pid > 0 ? ox_wait_status(ox_wait(pid)) : -1;
    });
    for (const int sig : ignored_here)
        sigaction(sig, &old[sig], nullptr);
    EXPECT_EQ(out.result, 0);
    return out.bytes;
}

TEST_F(Process, TheChildGetsTheRecordedDispositions)
{
    const struct {
        const char *what;
        std::initializer_list<int> ignored_here;
        t_child_setup setup;
        std::string expected;
    } rows[] = {
        {"nothing to do", {SIGHUP}, {set_of({}), set_of({})}, ignored_line({SIGHUP})},
        {"ignored here, default for the program",
         {SIGINT, SIGQUIT, SIGPIPE},
         {set_of({SIGINT, SIGQUIT}), set_of({})},
         ignored_line({SIGPIPE})},
        {"at their default here, ignored for the program",
         {},
         {set_of({}), set_of({SIGCHLD, SIGTERM})},
         ignored_line({SIGTERM, SIGCHLD})},
        {"both at once",
         {SIGXFSZ, SIGUSR1},
         {set_of({SIGXFSZ}), set_of({SIGHUP})},
         ignored_line({SIGHUP, SIGUSR1})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(child_ignores(row.ignored_here, row.setup), row.expected);
    }
}

// The system call takes the kernel's layout: a wrong one fails or reads the wrong field.
TEST_F(Process, KernelSigactionAgreesWithTheLibrary)
{
    struct sigaction old = {};
    struct sigaction act = {};
    act.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &act, &old);
    EXPECT_EQ(ox_kernel_sig_ignored(SIGUSR2), 1);
    EXPECT_EQ(ox_kernel_sig_default(SIGUSR2), 0);
    struct sigaction now = {};
    sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    EXPECT_EQ(ox_kernel_sig_ignored(SIGUSR2), 0);
    // glibc's own signals answer too (SetUp has put them at their default).
    EXPECT_EQ(ox_kernel_sig_ignored(32), 0);
    EXPECT_EQ(ox_kernel_sig_default(33), 0);
    EXPECT_EQ(ox_kernel_sig_ignored(33), 0);
    sigaction(SIGUSR2, &old, nullptr);
}

// In a child of the test: what start-up leaves on descriptors 0, 1 and 2 and the signals.
TEST_F(Process, StartUpOpensClosedStandardDescriptorsOnDevNull)
{
    for (const int closed : {0, 1, 2}) {
        SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            close(closed);
            ox_process_init();
            char path[PATH_MAX] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(closed);
            if (readlink(link.c_str(), path, sizeof path - 1) <= 0)
                _exit(1);
            if (std::string(path) != "/dev/null")
                _exit(2);
            for (int fd = 0; fd <= 2; fd++)
                if (fcntl(fd, F_GETFD) == -1)
                    _exit(3);
            struct sigaction xfsz = {};
            sigaction(SIGXFSZ, nullptr, &xfsz);
            _exit(xfsz.sa_handler == SIG_IGN ? 0 : 5);
        }
        EXPECT_EQ(ox_wait_status(ox_wait(pid)), 0);
    }
}

// Recorded at start: the keys always at their default; what the shell changes itself put
// back as it was found; nothing that exec itself gets right.
TEST_F(Process, StartUpRecordsTheSignalsItFinds)
{
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        signal(SIGINT, SIG_IGN);
        signal(SIGCHLD, SIG_IGN);
        signal(SIGTERM, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        ox_process_init();
        // Only what exec would hand on wrong: SIGINT ignored here but wanted at
        // its default, SIGXFSZ ignored by the shell, SIGCHLD put back to ignored;
        // and every handler (a sanitizer's here), which a child must not run.
        unsigned long long handled = 0;
        for (int sig = 1; sig < 32; sig++) {
            struct sigaction now = {};
            if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_DFL &&
                now.sa_handler != SIG_IGN)
                handled |= set_of({sig});
        }
        const t_child_setup *setup = ox_child_setup_default();
        const bool ok = setup->to_default == (set_of({SIGINT, SIGXFSZ}) | handled) &&
                        setup->to_ignore == set_of({SIGCHLD});
        struct sigaction chld = {};
        sigaction(SIGCHLD, nullptr, &chld);
        _exit(ok && chld.sa_handler == SIG_DFL ? 0 : 1);
    }
    EXPECT_EQ(ox_wait_status(ox_wait(pid)), 0);
}

TEST_F(Process, AReaderChildKeepsTheShellsHandlers)
{
    struct sigaction act = {};
    act.sa_handler = [](int) {};
    struct sigaction old = {};
    sigaction(SIGUSR1, &act, &old);
    const t_child reader = {0, 1, nullptr, nullptr, nullptr};
    const pid_t pid = ox_fork(&reader, kVfork, nullptr);
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        struct sigaction now = {};
        sigaction(SIGUSR1, nullptr, &now);
        sigset_t mask;
        sigprocmask(SIG_SETMASK, nullptr, &mask);
        _exit(now.sa_handler == act.sa_handler && sigismember(&mask, SIGUSR1) == 0 ? 0 : 1);
    }
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(ox_wait_status(ox_wait(pid)), 0);
}

// A child made by vfork shares the shell's memory until it execs: a key's handler run there
// would redraw the shell's prompt from the child. Ctrl-C and Ctrl-\ reach the whole group, the
// children too, at any moment: here a storm of them while 10,000 programs start, each handler
// counting in shared memory the runs in a process other than the shell.
TEST_F(Process, NoHandlerOfTheShellRunsInAChildBeforeExec)
{
    auto *runs = static_cast<long *>(
        mmap(nullptr, 2 * sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(runs, MAP_FAILED);
    runs[0] = 0;
    runs[1] = 0;
    static long *g_runs;
    static pid_t g_shell;
    g_runs = runs;
    const pid_t shell = fork();
    ASSERT_NE(shell, -1);
    if (shell == 0) {
        // A group of its own, so that the storm reaches no one else.
        setpgid(0, 0);
        g_shell = getpid();
        ox_process_init();
        struct sigaction key = {};
        key.sa_handler = [](int) {
            __atomic_fetch_add(&g_runs[getpid() == g_shell ? 0 : 1], 1, __ATOMIC_RELAXED);
        };
        key.sa_flags = SA_RESTART;
        sigaction(SIGINT, &key, nullptr);
        sigaction(SIGQUIT, &key, nullptr);
        const pid_t storm = fork();
        if (storm == 0) {
            signal(SIGINT, SIG_IGN);
            signal(SIGQUIT, SIG_IGN);
            const timespec pause = {0, 20000};
            for (long i = 0;; i++) {
                kill(-g_shell, i % 2 ? SIGINT : SIGQUIT);
                nanosleep(&pause, nullptr);
            }
        }
        char path[] = "/bin/true";
        char *args[] = {path, nullptr};
        char *env[] = {nullptr};
        const t_child child = {0, 1, path, args, env};
        int failed = 0;
        for (int i = 0; i < 10000 && storm > 0; i++) {
            const pid_t pid = ox_fork(&child, kVfork, ox_child_setup_default());
            // A program may die of the storm once it has exec'd, at the default action.
            const int status = pid > 0 ? ox_wait(pid) : -1;
            failed += status == -1 || !(WIFEXITED(status) || WIFSIGNALED(status));
        }
        kill(storm, SIGKILL);
        ox_wait(storm);
        _exit(storm > 0 && failed == 0 ? 0 : 1);
    }
    EXPECT_EQ(ox_wait_status(ox_wait(shell)), 0);
    EXPECT_GT(runs[0], 0) << "the storm never reached the shell";
    EXPECT_EQ(runs[1], 0) << "a handler of the shell ran in a child";
    munmap(runs, 2 * sizeof(long));
}

} // namespace
