#include "history.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "edit.h"
#include "env.h"
#include "follow.h"

namespace
{

constexpr int kDefaultSize = 1000;
// How long another holder of the file's lock is waited for.
constexpr long long kLockWaitNs = 2000000000LL;
// The first read from the end of the file: this much per line kept (most lines are
// shorter), and no less than one block.
constexpr size_t kBytesPerLine = 32;
constexpr size_t kFirstRead = 64 * 1024;
// Times the file is opened anew because another shell replaced it meanwhile.
constexpr int kReopenTries = 100;
// Names tried for the new file of a cut, and the random part of each.
constexpr int kTempTries = 100;
constexpr size_t kTempRandom = 16;
// A line this long goes into the file from the stack.
constexpr size_t kLineBuffer = 1024;

// The file as named, absolute, for the messages; its real directory and its
// own name, and the two together: the file itself, never a link. All null
// when there is none, or once it failed.
char *g_file = nullptr;
char *g_dir = nullptr;
char *g_name = nullptr;
char *g_real = nullptr;
int g_size = kDefaultSize;

// The file a cut replaced, still open: the kernel frees it at its last close,
// which takes time that grows with its size, so the first prompt does not
// wait for that. -1 when there is none.
int g_replaced = -1;

// The lines that the lock kept out of the file, in their order, each with its
// end, from g_wait + 1: the byte before them takes the end a last line of the
// file may lack. Once a wait for the lock has run out, a line only tries it,
// so that no prompt stalls again; the end of the shell waits once more.
char *g_wait = nullptr;
size_t g_wait_len = 0;
size_t g_wait_cap = 0;
int g_wait_lines = 0;
bool g_only_try = false;

// Digits only; anything else (empty, a sign, a letter) keeps the default,
// and a number too large for an int keeps as many lines as an int counts.
int ox_history_size(const char *text)
{
    const char *end = text;
    const unsigned long long n = ox_digits(text, INT_MAX, &end);
    if (end == text || *end != '\0')
        return kDefaultSize;
    return n < INT_MAX ? static_cast<int>(n) : INT_MAX;
}

// The file stops taking lines, after its one message when err is not 0; the
// lines that waited for it are dropped.
void ox_history_off(int err)
{
    if (err != 0)
        ox_eprintf("tindle: history: %s: %s\n", g_file, ox_strerror(err));
    ox_freer_ultimate(5, g_file, g_dir, g_name, g_real, g_wait);
    g_file = g_dir = g_name = g_real = g_wait = nullptr;
    g_wait_len = g_wait_cap = 0;
    g_wait_lines = 0;
}

// Sets g_file to the file's name, made absolute so that a cd does not move
// it, and *named when TINDLE_HISTFILE gave it; null when there is none.
// False after the message of a failure.
bool ox_history_path(t_list **env, bool *named)
{
    const char *given = find_value_by_key("TINDLE_HISTFILE", env);
    const char *home = get_value_by_key("HOME", env);
    *named = given != nullptr;
    if (given != nullptr && *given != '\0')
        g_file = ox_strdup(given);
    else if (given == nullptr && *home != '\0')
        g_file =
            ox_strmerger(3, home, home[ox_strlen(home) - 1] == '/' ? "" : "/", ".tindle_history");
    else
        return true;
    if (g_file != nullptr && *g_file != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            ox_history_off(errno);
            return false;
        }
        char *relative = g_file;
        g_file = ox_strmerger(3, cwd, "/", relative);
        free(relative);
    }
    if (g_file == nullptr)
        ox_malloc_failed();
    return g_file != nullptr;
}

// Where the name of path starts: just after its last '/'.
size_t ox_history_base(const char *path)
{
    size_t base = 0;
    for (size_t i = 0; path[i] != '\0'; i++)
        if (path[i] == '/')
            base = i + 1;
    return base;
}

// Whether a link or a file that owner made may be used in the directory dir.
// Where every user may write and the sticky bit keeps each to his own names
// (/tmp), anyone could have planted it: there only the user's own and the
// directory owner's are. The kernel's fs.protected_symlinks and
// fs.protected_regular rule, kept where the kernel does not apply it.
bool ox_history_trusted(const struct stat *dir, uid_t owner)
{
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (dir->st_mode & shared) != shared || owner == geteuid() || owner == dir->st_uid;
}

// Asked of every name met on the way to the file: a link, and the file
// itself, must be trusted where they are.
int ox_history_judge(const char *at, const struct stat *dir, const struct stat *entry, bool last,
                     void *ctx)
{
    (void)at;
    (void)ctx;
    if ((S_ISLNK(entry->st_mode) || last) && !ox_history_trusted(dir, entry->st_uid))
        return EACCES;
    return 0;
}

// The null device, where the usual way of keeping no history sends it.
bool ox_history_null(const struct stat *st)
{
    return S_ISCHR(st->st_mode) && st->st_rdev == makedev(1, 3);
}

// Follows g_file through its links to the file itself (it need not exist: a
// link to a file not yet made makes it there, as bash does), and sets g_dir,
// g_name and g_real; *null instead when it is the null device. 0, or the
// errno.
int ox_history_resolve(bool *null)
{
    t_followed end;
    int err = ox_follow(g_file, ox_history_judge, nullptr, &end);
    if (err != 0)
        return err;
    *null = end.exists && ox_history_null(&end.st);
    if (end.slash || (end.exists && S_ISDIR(end.st.st_mode)))
        err = EISDIR;
    // Anything but a regular file is refused before it is opened: a FIFO
    // would hold the shell.
    else if (end.exists && !*null && !S_ISREG(end.st.st_mode))
        err = EINVAL;
    if (err == 0 && !*null) {
        const size_t n = ox_strlen(end.dir);
        g_real = ox_strmerger(3, end.dir, end.dir[n - 1] == '/' ? "" : "/", end.name);
        g_dir = end.dir;
        g_name = end.name;
        end.dir = end.name = nullptr;
        if (g_real == nullptr)
            err = ENOMEM;
    }
    ox_follow_free(&end);
    return err;
}

// Whether the directory of g_file, the default file, does not exist.
bool ox_history_homeless(void)
{
    char *dir = ox_substr(g_file, 0, ox_history_base(g_file));
    struct stat st;
    const bool missing =
        dir != nullptr && stat(dir, &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    free(dir);
    return missing;
}

long long ox_history_now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Takes fd's lock for this shell alone, waiting for another holder up to
// kLockWaitNs when wait is set, else trying once. 0, or the errno:
// EWOULDBLOCK when the lock stayed taken. A file system without locks has
// the file without.
int ox_history_lock(int fd, bool wait)
{
    const long long end = ox_history_now() + (wait ? kLockWaitNs : 0);
    struct timespec pause = {0, 1000000};
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == ENOLCK || errno == EOPNOTSUPP)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (ox_history_now() >= end)
            return EWOULDBLOCK;
        nanosleep(&pause, nullptr);
        if (pause.tv_nsec < 64000000)
            pause.tv_nsec *= 2;
    }
    return 0;
}

// Opens the file with flags, never through a link and never anything but a
// regular file, and locks it (wait: as ox_history_lock): the descriptor,
// with the file's status once locked in *st; else -1. *err: 0, or why it
// failed. When the lock stays taken, the descriptor comes without it and
// *err is EWOULDBLOCK. A file that another shell replaced while the lock
// was awaited (its cut) is opened anew.
int ox_history_open(int flags, bool wait, struct stat *st, int *err)
{
    for (int tries = 0; tries < kReopenTries; tries++) {
        struct stat now;
        if (lstat(g_real, &now) != 0) {
            *err = errno;
            return -1;
        }
        if (!S_ISREG(now.st_mode)) {
            *err = S_ISDIR(now.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        const int fd = open(g_real, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *err = errno;
            return -1;
        }
        *err = ox_history_lock(fd, wait);
        if (*err == 0 || *err == EWOULDBLOCK) {
            if (fstat(fd, st) != 0)
                *err = errno;
            else if (!S_ISREG(st->st_mode))
                *err = EINVAL;
            else if (*err == EWOULDBLOCK)
                return fd;
            else if (lstat(g_real, &now) != 0)
                *err = errno;
            else if (now.st_dev == st->st_dev && now.st_ino == st->st_ino)
                return fd;
        }
        close(fd);
        if (*err != 0)
            return -1;
    }
    *err = EWOULDBLOCK;
    return -1;
}

// The bytes of a line from begin to end, less a carriage return at its end.
size_t ox_history_line_size(const char *text, size_t begin, size_t end)
{
    return end > begin && text[end - 1] == '\r' ? end - begin - 1 : end - begin;
}

// Looks back from the end of text, the last len bytes of the file (all of
// it when whole), for where its last n lines start. False when the answer
// lies further back in the file.
bool ox_history_window(const char *text, size_t len, int n, bool whole, t_history_tail *tail)
{
    int lines = 0;
    size_t end = len > 0 && text[len - 1] == '\n' ? len - 1 : len;
    tail->keep = len;
    for (;;) {
        size_t begin = end;
        while (begin > 0 && text[begin - 1] != '\n')
            begin--;
        const bool line = ox_history_line_size(text, begin, end) > 0;
        if (line && lines == n) {
            tail->more = true;
            return true;
        }
        // A line at the start of a block may begin before it.
        if (begin == 0 && !whole)
            return false;
        if (line) {
            lines++;
            tail->keep = begin;
        }
        if (begin == 0) {
            tail->more = false;
            return true;
        }
        end = begin - 1;
    }
}

// The len bytes of fd at offset into text; fewer when the file ends first.
// 0, or the errno.
int ox_history_read(int fd, char *text, size_t *len, off_t offset)
{
    size_t got = 0;
    while (got < *len) {
        const ssize_t r = pread(fd, text + got, *len - got, offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno;
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    *len = got;
    return 0;
}

// Puts the lines of text, len bytes and a NUL, into the history in their
// order; their line ends become NULs.
void ox_history_put(char *text, size_t len)
{
    size_t begin = 0;
    while (begin < len) {
        size_t end = begin;
        while (end < len && text[end] != '\n')
            end++;
        text[begin + ox_history_line_size(text, begin, end)] = '\0';
        if (text[begin] != '\0')
            ox_edit_add_history(text + begin);
        begin = end + 1;
    }
}

// Letters and digits for the n bytes at name, which another user cannot
// foresee. O_EXCL keeps the new file safe whatever the name: unforeseen, a
// planted name cannot make every try fail.
void ox_history_random(char *name, size_t n, unsigned attempt)
{
    const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kTempRandom];
    if (getrandom(bytes, n, GRND_NONBLOCK) != static_cast<ssize_t>(n)) {
        // Early in boot: the clock and the process id.
        unsigned long long x = static_cast<unsigned long long>(ox_history_now()) ^
                               (static_cast<unsigned long long>(getpid()) << 32) ^ attempt;
        for (size_t i = 0; i < n; i++) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            bytes[i] = static_cast<unsigned char>(x);
        }
    }
    for (size_t i = 0; i < n; i++)
        name[i] = kChars[bytes[i] % (sizeof kChars - 1)];
}

// Makes a new file in the directory dir for this shell alone, never through
// a link, its name in name: the descriptor, or -1 and errno.
int ox_history_temp(int dir, char *name, size_t random_at)
{
    for (int i = 0; i < kTempTries; i++) {
        ox_history_random(name + random_at, kTempRandom, static_cast<unsigned>(i));
        const int fd =
            openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the len bytes at text into a new file beside the old one, gives it
// the old one's owner and mode and renames it over the old one, st, if that
// is still the one at the name. 0, or the errno of the step that failed,
// and the new file is gone again.
int ox_history_replace(const struct stat *st, const char *text, size_t len)
{
    const int dir = open(g_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    const char prefix[] = ".tindle-cut-";
    char name[sizeof prefix + kTempRandom];
    ox_memcpy(name, prefix, sizeof prefix);
    name[sizeof name - 1] = '\0';
    const int fd = ox_history_temp(dir, name, sizeof prefix - 1);
    if (fd < 0) {
        const int err = errno;
        close(dir);
        return err;
    }
    int err = 0;
    struct stat made;
    struct stat now;
    if (fstat(fd, &made) != 0)
        err = errno;
    else if ((made.st_uid != st->st_uid || made.st_gid != st->st_gid) &&
             fchown(fd, st->st_uid, st->st_gid) != 0)
        err = errno;
    else if (fchmod(fd, st->st_mode & 07777) != 0)
        err = errno;
    else if (ox_write_all(fd, text, len) != len)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && fstatat(dir, g_name, &now, AT_SYMLINK_NOFOLLOW) != 0)
        err = errno;
    else if (err == 0 && (now.st_dev != st->st_dev || now.st_ino != st->st_ino))
        err = ESTALE;
    if (err == 0 && renameat(dir, name, dir, g_name) != 0)
        err = errno;
    if (err != 0)
        unlinkat(dir, name, 0);
    close(dir);
    return err;
}

// Cuts the file fd to the len bytes at text where it is: they go over its
// start, then the rest is cut off. Under the lock no other shell sees it
// half done. 0, or the errno.
int ox_history_rewrite(int fd, const char *text, size_t len)
{
    size_t done = 0;
    while (done < len) {
        const ssize_t w = pwrite(fd, text + done, len - done, static_cast<off_t>(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return w < 0 ? errno : EIO;
        done += static_cast<size_t>(w);
    }
    return ftruncate(fd, static_cast<off_t>(len)) != 0 ? errno : 0;
}

// Keeps only the len bytes at text of the file fd, locked, of status st. A
// new file renamed over it keeps the file whole at every moment; where none
// can be made or given the file's owner (a directory the user may not
// write, another user's file), and for a file of several names, which all
// must still show it, the file is cut in place. *replaced: whether fd is
// now the old file, which no name shows any more.
int ox_history_cut(int fd, const struct stat *st, const char *text, size_t len, bool *replaced)
{
    *replaced = st->st_nlink == 1 && ox_history_replace(st, text, len) == 0;
    if (*replaced)
        return 0;
    return ox_history_rewrite(fd, text, len);
}

// The file the cut replaced is let go: the kernel frees it now.
int ox_history_let_go(void)
{
    const t_edit_table *edit = ox_edit();
    if (edit != nullptr && *edit->pre_input_hook == ox_history_let_go)
        *edit->pre_input_hook = nullptr;
    if (g_replaced >= 0)
        close(g_replaced);
    g_replaced = -1;
    return 0;
}

// fd, the file the cut replaced, goes at once without Readline; with it,
// once the first prompt shows, before its first key is read. Its lock goes
// at once, for the shells that opened it before the cut and wait for it.
void ox_history_close_replaced(int fd)
{
    const t_edit_table *edit = ox_edit();
    if (edit == nullptr) {
        close(fd);
        return;
    }
    flock(fd, LOCK_UN);
    g_replaced = fd;
    *edit->pre_input_hook = ox_history_let_go;
}

// Loads the file's last lines (it is made when missing) and cuts it back to
// them. 0, or the errno that says why the file cannot serve. A shell started
// at the same time may make it first.
int ox_history_load(void)
{
    int fd = open(g_real, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // For its user alone, whatever the umask.
        fchmod(fd, 0600);
        close(fd);
        return 0;
    }
    if (errno != EEXIST)
        return errno;
    struct stat st;
    int err;
    fd = ox_history_open(O_RDWR, true, &st, &err);
    if (fd < 0)
        return err;
    t_history_tail tail;
    const int read_err = ox_history_tail(fd, st.st_size, g_size, &tail);
    // Without the lock the lines are still loaded, and the file left as it is.
    bool replaced = false;
    if (read_err == 0 && err == 0 && tail.more)
        err = ox_history_cut(fd, &st, tail.text + tail.keep, tail.len - tail.keep, &replaced);
    if (replaced)
        ox_history_close_replaced(fd);
    else
        close(fd);
    if (read_err != 0)
        return read_err;
    ox_history_put(tail.text + tail.keep, tail.len - tail.keep);
    free(tail.text);
    return err;
}

// Adds the n bytes from text + 1, whole lines with their ends, to the file
// in one write, under its lock (wait: as ox_history_lock). A last line
// without its end (a full disk, a crash) gets one first, at text[0], so that
// these lines stay whole. 0, or the errno: EWOULDBLOCK when the lock stayed
// taken, and nothing is written.
int ox_history_append(char *text, size_t n, bool wait)
{
    struct stat st;
    int err;
    const int fd = ox_history_open(O_RDWR | O_APPEND, wait, &st, &err);
    if (fd < 0)
        return err;
    char last = '\n';
    if (err == 0 && st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) < 0)
        err = errno;
    // One write: where the file has no locks, lines still never mix.
    text[0] = '\n';
    const size_t lead = last == '\n' ? 0 : 1;
    if (err == 0 && ox_write_all(fd, text + 1 - lead, n + lead) != n + lead)
        err = errno;
    close(fd);
    return err;
}

// Puts the line of n bytes at line, and its end, behind the lines that wait.
// 0, or ENOMEM.
int ox_history_hold(const char *line, size_t n)
{
    const size_t used = g_wait != nullptr ? g_wait_len + 1 : 0;
    if (ox_reserve(&g_wait, used, &g_wait_cap, g_wait_len + n + 2) != 0)
        return ENOMEM;
    ox_memcpy(g_wait + 1 + g_wait_len, line, n);
    g_wait[1 + g_wait_len + n] = '\n';
    g_wait_len += n + 1;
    g_wait_lines++;
    return 0;
}

// The waiting lines are in the file.
void ox_history_held_out(void)
{
    free(g_wait);
    g_wait = nullptr;
    g_wait_len = g_wait_cap = 0;
    g_wait_lines = 0;
}

// The lock stayed taken: from now on no line waits for it, and the first
// time says so.
void ox_history_lock_taken(void)
{
    if (!g_only_try)
        ox_eprintf("tindle: history: %s: %s\n", g_file, ox_strerror(EWOULDBLOCK));
    g_only_try = true;
}

// Adds line and its end to the file, where no line waits: from the stack
// when short. A line the lock keeps out waits. 0, or the errno.
int ox_history_write(const char *line)
{
    const size_t n = ox_strlen(line);
    char small[kLineBuffer];
    char *text = n + 2 <= sizeof small ? small : static_cast<char *>(malloc(n + 2));
    if (text == nullptr)
        return ENOMEM;
    ox_memcpy(text + 1, line, n);
    text[n + 1] = '\n';
    int err = ox_history_append(text, n + 1, !g_only_try);
    if (err == EWOULDBLOCK && ox_history_hold(line, n) != 0)
        err = ENOMEM;
    if (text != small)
        free(text);
    return err;
}

} // namespace

int ox_history_tail(int fd, off_t size, int n, t_history_tail *tail)
{
    const size_t end = size > 0 ? static_cast<size_t>(size) : 0;
    size_t want = n > 0 && static_cast<size_t>(n) < end / kBytesPerLine
                      ? static_cast<size_t>(n) * kBytesPerLine
                      : end;
    if (want < kFirstRead)
        want = kFirstRead;
    for (;;) {
        const size_t start = want < end ? end - want : 0;
        size_t len = end - start;
        char *text = static_cast<char *>(malloc(len + 1));
        if (text == nullptr)
            return ENOMEM;
        const int err = ox_history_read(fd, text, &len, static_cast<off_t>(start));
        if (err != 0) {
            free(text);
            return err;
        }
        text[len] = '\0';
        if (ox_history_window(text, len, n, start == 0, tail)) {
            tail->text = text;
            tail->len = len;
            return 0;
        }
        free(text);
        want = want < end / 2 ? want * 2 : end;
    }
}

void ox_history_init(t_list **env)
{
    g_size = ox_history_size(get_value_by_key("TINDLE_HISTSIZE", env));
    ox_edit_stifle_history(g_size);
    bool named;
    if (!ox_history_path(env, &named) || g_file == nullptr)
        return;
    bool null = false;
    int err = ox_history_resolve(&null);
    // /dev/null, the usual way to keep none: no file, as an empty name.
    if (err == 0 && null) {
        ox_history_off(0);
        return;
    }
    if (err == 0)
        err = ox_history_load();
    // The lines are loaded; the file is cut at a later start, and the lines
    // typed wait for the lock.
    if (err == EWOULDBLOCK) {
        ox_history_lock_taken();
        return;
    }
    // Without a home directory (nobody's is /nonexistent) there is no file,
    // and nothing to say, as in bash; a file the user named is missed.
    if (err != 0)
        ox_history_off(!named && ox_history_homeless() ? 0 : err);
}

void ox_history_add(const char *line)
{
    ox_edit_add_history(line);
    if (g_real == nullptr || g_size == 0)
        return;
    int err;
    if (g_wait_lines == 0) {
        err = ox_history_write(line);
    } else {
        err = ox_history_hold(line, ox_strlen(line));
        if (err == 0)
            err = ox_history_append(g_wait, g_wait_len, false);
        if (err == 0)
            ox_history_held_out();
    }
    if (err == EWOULDBLOCK)
        ox_history_lock_taken();
    else if (err != 0)
        ox_history_off(err);
}

void ox_history_end(void)
{
    ox_history_let_go();
    if (g_real != nullptr && g_wait_lines > 0) {
        const int err = ox_history_append(g_wait, g_wait_len, true);
        if (err != 0)
            ox_eprintf("tindle: history: %s: %d line%s not written: %s\n", g_file, g_wait_lines,
                       g_wait_lines == 1 ? "" : "s", ox_strerror(err));
    }
    ox_history_off(0);
}
