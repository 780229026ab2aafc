// Stands in for programs that take the terminal their own way.
//   pty_grab raw-die    sets the terminal raw and dies of SIGKILL, as a crashed editor does
//   pty_grab own-group  makes a process group of its own (as timeout does), then reads a line
//                       from the terminal: "reading" before it reads, "continued" each time it
//                       is continued, "got LINE" once it has the line
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

int g_tty = -1;

void say(const char *text)
{
    if (write(g_tty, text, std::strlen(text)) < 0)
        _exit(3);
}

void continued(int)
{
    say("continued\n");
}

int raw_die()
{
    termios modes;
    if (tcgetattr(0, &modes) != 0)
        return 1;
    cfmakeraw(&modes);
    if (tcsetattr(0, TCSANOW, &modes) != 0)
        return 1;
    raise(SIGKILL);
    return 1;
}

int own_group()
{
    if (setpgid(0, 0) != 0)
        return 1;
    struct sigaction act = {};
    act.sa_handler = continued;
    act.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &act, nullptr);
    say("reading\n");
    char line[256];
    ssize_t got;
    while ((got = read(g_tty, line, sizeof line - 1)) < 0 && errno == EINTR) {
    }
    if (got < 0) {
        say("read failed\n");
        return 1;
    }
    line[got] = '\0';
    line[strcspn(line, "\r\n")] = '\0';
    char shown[300];
    std::snprintf(shown, sizeof shown, "got %s\n", line);
    say(shown);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    g_tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (argc != 2 || g_tty < 0) {
        std::fprintf(stderr, "usage: pty_grab raw-die|own-group (on a terminal)\n");
        return 2;
    }
    if (std::strcmp(argv[1], "raw-die") == 0)
        return raw_die();
    if (std::strcmp(argv[1], "own-group") == 0)
        return own_group();
    std::fprintf(stderr, "pty_grab: %s: unknown\n", argv[1]);
    return 2;
}
