/*
 * The completion limit: what Tab at a terminal must do at the least, list
 * the directory once.
 *
 *   complete PROMPT
 *
 * It puts the terminal in raw mode, writes PROMPT and reads keys. A
 * printable byte goes at the end of the line and is echoed; Ctrl-U empties
 * the line; Ctrl-D on an empty line ends it. Tab takes the line's last word
 * (after its last space), cut after its last '/' into a directory and the
 * start of a name, and lists the directory once (opendir, readdir to the
 * end, closedir), counting the names that begin with it (those that begin
 * with '.' only when it does) and what they share. One name is put in with a
 * space after it; several that share more than was typed put that in and
 * ring the bell; otherwise the bell, or on the second Tab in a row
 * "Display all N possibilities? (y or n)", as Readline asks. The key that
 * answers draws the prompt and the line again. No name is sorted or kept:
 * the bench's counts go past where a shell lists names without asking.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#define LINE_MAX_LEN 4096

static char g_line[LINE_MAX_LEN];
static size_t g_len;

static void die(const char *what)
{
    fprintf(stderr, "complete: %s: %s\n", what, strerror(errno));
    exit(2);
}

static void out(const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(1, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            die("write");
        }
        s += w;
        n -= (size_t)w;
    }
}

static void append(const char *s, size_t n)
{
    if (g_len + n >= LINE_MAX_LEN)
        n = LINE_MAX_LEN - 1 - g_len;
    memcpy(g_line + g_len, s, n);
    g_len += n;
    g_line[g_len] = 0;
    out(s, n);
}

/* One Tab; again is whether the key before was a Tab that added nothing.
 * 1 when it added nothing (so that a next Tab lists), else 0. */
static int tab(int again)
{
    size_t word = g_len;
    while (word > 0 && g_line[word - 1] != ' ')
        word--;
    size_t slash = g_len;
    while (slash > word && g_line[slash - 1] != '/')
        slash--;
    char dir[LINE_MAX_LEN];
    if (slash > word) {
        memcpy(dir, g_line + word, slash - word);
        dir[slash - word] = 0;
    } else {
        strcpy(dir, ".");
    }
    const char *prefix = g_line + slash;
    const size_t typed = g_len - slash;
    DIR *d = opendir(dir);
    long count = 0;
    char first[256] = "";
    size_t common = 0;
    if (d) {
        for (struct dirent *e = readdir(d); e; e = readdir(d)) {
            if (strncmp(e->d_name, prefix, typed) != 0 || (e->d_name[0] == '.' && prefix[0] != '.'))
                continue;
            if (count++ == 0) {
                strcpy(first, e->d_name);
                common = strlen(first);
            } else {
                size_t n = typed;
                while (n < common && e->d_name[n] == first[n])
                    n++;
                common = n;
            }
        }
        closedir(d);
    }
    if (count == 1) {
        append(first + typed, strlen(first) - typed);
        append(" ", 1);
        return 0;
    }
    if (count > 1 && common > typed) {
        append(first + typed, common - typed);
        out("\a", 1);
        return 0;
    }
    if (count > 1 && again) {
        char ask[128];
        int n = snprintf(ask, sizeof ask, "\r\nDisplay all %ld possibilities? (y or n)", count);
        out(ask, (size_t)n);
        return 2;
    }
    out("\a", 1);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: complete PROMPT\n");
        return 2;
    }
    const char *prompt = argv[1];
    struct termios t;
    if (tcgetattr(0, &t) < 0)
        die("tcgetattr");
    t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    t.c_iflag &= ~(tcflag_t)(ICRNL | IXON);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &t) < 0)
        die("tcsetattr");
    out(prompt, strlen(prompt));
    int state = 0; /* 1: the last key was a Tab that added nothing; 2: asking */
    for (;;) {
        char keys[256];
        ssize_t r = read(0, keys, sizeof keys);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        for (ssize_t i = 0; i < r; i++) {
            const char c = keys[i];
            if (state == 2) {
                out("\r\n", 2);
                out(prompt, strlen(prompt));
                out(g_line, g_len);
                state = 0;
            } else if (c == '\t') {
                state = tab(state == 1);
            } else if (c == 0x15) {
                g_len = 0;
                g_line[0] = 0;
                out("\r\n", 2);
                out(prompt, strlen(prompt));
                state = 0;
            } else if (c == 0x04 && g_len == 0) {
                out("\r\n", 2);
                return 0;
            } else if ((unsigned char)c >= 0x20 && c != 0x7f) {
                append(&c, 1);
                state = 0;
            }
        }
    }
}
