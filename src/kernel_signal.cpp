// The kernel's own sigaction, for the two real-time signals glibc keeps for
// itself and refuses to touch. A shell started through posix_spawn (as make
// starts its commands) may have them ignored, and an ignored signal stays
// ignored across execve. The layout comes from the kernel's headers, which
// cannot share a file with glibc's <signal.h>.
#include <asm/signal.h>
#include <sys/syscall.h>
#include <unistd.h>

// The i386 header describes the old system call's layout, not rt_sigaction's.
#if defined(__i386__)

int ox_kernel_sig_ignored(int sig)
{
    (void)sig;
    return 0;
}

int ox_kernel_sig_default(int sig)
{
    (void)sig;
    return -1;
}

#else

int ox_kernel_sig_ignored(int sig)
{
    struct sigaction old = {};
    if (syscall(SYS_rt_sigaction, sig, nullptr, &old, sizeof old.sa_mask) != 0)
        return 0;
    return old.sa_handler == SIG_IGN;
}

int ox_kernel_sig_default(int sig)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    return static_cast<int>(syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.sa_mask));
}

#endif
