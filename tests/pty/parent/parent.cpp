// Stands in for a program that starts a shell the way Python's subprocess.run does: in its own
// process group, keeping SIGINT at its default (Python's KeyboardInterrupt ends it the same).
// After the child ends it says whether it still lives and holds the terminal, and how the
// terminal reads (echo and canonical mode, as a parent's input() needs them).
//   pty_parent PROGRAM [ARG...]
#include <cstdio>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pty_parent PROGRAM [ARG...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return 1;
    const bool foreground = tcgetpgrp(0) == getpgrp();
    std::printf("parent alive, child status %d, %s the terminal\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                foreground ? "holding" : "without");
    termios modes;
    if (tcgetattr(0, &modes) == 0)
        std::printf("parent's terminal: echo %s, canonical %s\n",
                    (modes.c_lflag & ECHO) ? "on" : "off", (modes.c_lflag & ICANON) ? "on" : "off");
    return 0;
}
