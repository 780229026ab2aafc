/*
 * The least a shell must do to run the bench's scripts: read the script, then
 * for each line make only the system calls its work needs.
 *
 * It is no shell. It knows the line forms the bench's scripts are made of,
 * with the meaning every shell gives them, and nothing else: words in single
 * or double quotes, $NAME and $? (a name is letters, digits and '_'), a
 * pipeline of programs with `<`, `>`, `>>` and `<< WORD`, and the built-ins
 * echo, export, env, cd, pwd and exit. A line it does not know ends it with
 * status 2 and a message on standard error, which the bench's check catches.
 *
 * Per line it makes:
 *   echo, export listing, env listing: one write of the whole output (to the
 *     file opened for `> f`, which is closed after);
 *   export NAME=VALUE: nothing (the environment handed to programs is kept
 *     ready as an array);
 *   cd DIR: chdir; pwd: getcwd and one write;
 *   a program: vfork, in the child one dup2 per redirected descriptor and
 *     execve, then wait4; a name without '/' is looked up in PATH once
 *     (access per entry tried) and remembered;
 *   a pipeline of n programs: n - 1 pipes, n vforks, the dup2s, the closes,
 *     n wait4; a built-in at its start writes into the first pipe once the
 *     programs after it have started;
 *   a here-document: a pipe, the program started on its read end, the text
 *     written into it (after the start: it may be larger than the pipe).
 * The script is read whole before the first line runs, with one read for a
 * regular file and 1 MiB reads from anything else; `-c TEXT` takes it from
 * the argument. Built statically, so that its own start is an exec and no
 * dynamic linking.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static void die(const char *what, const char *detail)
{
    fprintf(stderr, "limit: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    exit(2);
}

static void *grow(void *p, size_t *cap, size_t need, size_t size)
{
    if (need <= *cap)
        return p;
    size_t n = *cap ? *cap : 16;
    while (n < need)
        n *= 2;
    p = realloc(p, n * size);
    if (!p)
        die("out of memory", NULL);
    *cap = n;
    return p;
}

/* ------------------------------------------------------------ buffers */

struct buf {
    char *s;
    size_t len, cap;
};

static void buf_add(struct buf *b, const char *s, size_t n)
{
    b->s = grow(b->s, &b->cap, b->len + n + 1, 1);
    memcpy(b->s + b->len, s, n);
    b->len += n;
    b->s[b->len] = 0;
}

static void buf_addc(struct buf *b, char c)
{
    buf_add(b, &c, 1);
}

static void write_all(int fd, const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return; /* EPIPE: the reader has gone, as `yes | head` wants */
        }
        s += w;
        n -= (size_t)w;
    }
}

/* ------------------------------------------------------ the variables */

/* The environment handed to programs, NAME=VALUE strings, kept ready; an
 * open-addressing table from name to slot finds a name in it. */
static char **env;
static size_t env_len, env_cap;
static size_t *slots; /* index + 1, 0 for empty */
static size_t nslots;

static size_t hash(const char *s, size_t n)
{
    size_t h = 1469598103934665603u;
    for (size_t i = 0; i < n; i++)
        h = (h ^ (unsigned char)s[i]) * 1099511628211u;
    return h;
}

static size_t name_len(const char *entry)
{
    const char *eq = strchr(entry, '=');
    return eq ? (size_t)(eq - entry) : strlen(entry);
}

static size_t *slot_of(const char *name, size_t n)
{
    size_t i = hash(name, n) & (nslots - 1);
    for (;; i = (i + 1) & (nslots - 1)) {
        if (!slots[i])
            return &slots[i];
        const char *e = env[slots[i] - 1];
        if (name_len(e) == n && !memcmp(e, name, n))
            return &slots[i];
    }
}

static void rehash(void)
{
    size_t want = 64;
    while (want < env_len * 2 + 2)
        want *= 2;
    if (want <= nslots)
        return;
    free(slots);
    nslots = want;
    slots = calloc(nslots, sizeof *slots);
    if (!slots)
        die("out of memory", NULL);
    for (size_t i = 0; i < env_len; i++)
        *slot_of(env[i], name_len(env[i])) = i + 1;
}

static const char *lookup(const char *name, size_t n)
{
    size_t s = *slot_of(name, n);
    return s ? env[s - 1] + n + 1 : NULL;
}

static char *environ_lo, *environ_hi;

/* The strings environ came with lie in one block, above the stack; ours come
 * from malloc. */
static int owned_by_environ(const char *e)
{
    return e >= environ_lo && e < environ_hi;
}

static void set_var(const char *name, size_t n, const char *value, size_t vn)
{
    char *e = malloc(n + vn + 2);
    if (!e)
        die("out of memory", NULL);
    memcpy(e, name, n);
    e[n] = '=';
    memcpy(e + n + 1, value, vn);
    e[n + vn + 1] = 0;
    size_t *s = slot_of(name, n);
    if (*s) {
        char *old = env[*s - 1];
        env[*s - 1] = e;
        if (!owned_by_environ(old))
            free(old);
        return;
    }
    env = grow(env, &env_cap, env_len + 2, sizeof *env);
    env[env_len++] = e;
    env[env_len] = NULL;
    *s = env_len;
    rehash();
}

static void load_environ(void)
{
    for (char **e = environ; *e; e++) {
        size_t len = strlen(*e) + 1;
        if (!environ_lo || *e < environ_lo)
            environ_lo = *e;
        if (*e + len > environ_hi)
            environ_hi = *e + len;
        if (!strchr(*e, '='))
            continue;
        env = grow(env, &env_cap, env_len + 2, sizeof *env);
        env[env_len++] = *e;
    }
    env = grow(env, &env_cap, env_len + 1, sizeof *env);
    env[env_len] = NULL;
    rehash();
    /* A name given twice: the last wins, as in the shells. */
    size_t kept = 0;
    for (size_t i = 0; i < env_len; i++) {
        size_t *s = slot_of(env[i], name_len(env[i]));
        if (*s != i + 1)
            continue;
        env[kept] = env[i];
        *s = ++kept;
    }
    env_len = kept;
    env[env_len] = NULL;
}

/* --------------------------------------------------------- the words */

enum { WORD, PIPE, IN, OUT, APPEND, HEREDOC };

struct token {
    int kind;
    size_t at; /* the word, its quotes taken off and $ expanded, in words */
    char *text;
};

/* The words of the line being run, one after another, each ended by a 0;
 * kept from line to line, so that a line allocates nothing. */
static struct buf words;

static int status;

static int name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/* $NAME or $? at *p (just past the '$'), appended to w. */
static const char *expand(const char *p, const char *end, struct buf *w)
{
    if (p < end && *p == '?') {
        char num[16];
        int n = snprintf(num, sizeof num, "%d", status);
        buf_add(w, num, (size_t)n);
        return p + 1;
    }
    const char *name = p;
    while (p < end && name_char(*p))
        p++;
    if (p == name) {
        buf_addc(w, '$');
        return p;
    }
    const char *v = lookup(name, (size_t)(p - name));
    if (v)
        buf_add(w, v, strlen(v));
    return p;
}

/* The bytes that end a run of plain characters in a word. */
static const unsigned char special[256] = {
    [' '] = 1, ['|'] = 1, ['<'] = 1, ['>'] = 1, ['\''] = 1, ['"'] = 1, ['$'] = 1,
};

static size_t tokenize(const char *p, const char *end, struct token **out, size_t *cap)
{
    size_t n = 0;
    words.len = 0;
    for (;;) {
        while (p < end && *p == ' ')
            p++;
        if (p == end)
            return n;
        *out = grow(*out, cap, n + 1, sizeof **out);
        struct token *t = &(*out)[n++];
        t->text = NULL;
        t->at = 0;
        if (*p == '|') {
            t->kind = PIPE;
            p++;
            continue;
        }
        if (*p == '<' || *p == '>') {
            char c = *p++;
            t->kind = c == '<' ? IN : OUT;
            if (p < end && *p == c) {
                t->kind = c == '<' ? HEREDOC : APPEND;
                p++;
            }
            continue;
        }
        t->at = words.len;
        while (p < end && *p != ' ' && *p != '|' && *p != '<' && *p != '>') {
            if (*p == '\'') {
                const char *q = memchr(p + 1, '\'', (size_t)(end - p - 1));
                if (!q)
                    die("unclosed quote", NULL);
                buf_add(&words, p + 1, (size_t)(q - p - 1));
                p = q + 1;
            } else if (*p == '"') {
                p++;
                while (p < end && *p != '"') {
                    if (*p == '$') {
                        p = expand(p + 1, end, &words);
                    } else {
                        const char *q = p;
                        while (q < end && *q != '"' && *q != '$')
                            q++;
                        buf_add(&words, p, (size_t)(q - p));
                        p = q;
                    }
                }
                if (p == end)
                    die("unclosed quote", NULL);
                p++;
            } else if (*p == '$') {
                p = expand(p + 1, end, &words);
            } else {
                const char *q = p;
                while (q < end && !special[(unsigned char)*q])
                    q++;
                buf_add(&words, p, (size_t)(q - p));
                p = q;
            }
        }
        buf_addc(&words, 0);
        t->kind = WORD;
    }
}

/* The tokens' words, once the line is whole (words may have moved). */
static void point_words(struct token *t, size_t n)
{
    for (size_t i = 0; i < n; i++)
        t[i].text = t[i].kind == WORD ? words.s + t[i].at : NULL;
}

/* ------------------------------------------------------- the programs */

struct path_cache {
    char *name;
    char *path;
};
static struct path_cache *paths;
static size_t npaths, paths_cap;

/* The file a command name starts: as it is with a '/', else the first
 * executable PATH entry, looked up once per name. */
static const char *resolve(const char *name)
{
    if (strchr(name, '/'))
        return name;
    for (size_t i = 0; i < npaths; i++)
        if (!strcmp(paths[i].name, name))
            return paths[i].path;
    const char *path = lookup("PATH", 4);
    if (!path)
        path = "/usr/bin:/bin";
    struct buf full = {0};
    while (*path) {
        const char *colon = strchr(path, ':');
        size_t n = colon ? (size_t)(colon - path) : strlen(path);
        full.len = 0;
        buf_add(&full, path, n);
        buf_addc(&full, '/');
        buf_add(&full, name, strlen(name));
        if (access(full.s, X_OK) == 0) {
            paths = grow(paths, &paths_cap, npaths + 1, sizeof *paths);
            paths[npaths].name = strdup(name);
            paths[npaths].path = full.s;
            return paths[npaths++].path;
        }
        path += n + (colon ? 1 : 0);
    }
    free(full.s);
    return NULL;
}

/* vfork and execve argv with fds in and out as 0 and 1 (-1: left as they
 * are); every other descriptor of ours is close-on-exec. */
static pid_t start(char **argv, int in, int out)
{
    const char *path = resolve(argv[0]);
    if (!path) {
        fprintf(stderr, "limit: %s: not found\n", argv[0]);
        return -1;
    }
    pid_t pid = vfork();
    if (pid == 0) {
        if (in >= 0)
            dup2(in, 0);
        if (out >= 0)
            dup2(out, 1);
        execve(path, argv, env);
        _exit(127);
    }
    if (pid < 0)
        die("vfork", strerror(errno));
    return pid;
}

static int wait_for(pid_t pid)
{
    int st;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR)
            die("waitpid", strerror(errno));
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

/* --------------------------------------------------------- built-ins */

static int is_builtin(const char *w)
{
    return !strcmp(w, "echo") || !strcmp(w, "export") || !strcmp(w, "env") || !strcmp(w, "cd") ||
           !strcmp(w, "pwd") || !strcmp(w, "exit");
}

static void listing(struct buf *out, int exports)
{
    for (size_t i = 0; i < env_len; i++) {
        size_t n = name_len(env[i]);
        if (exports) {
            buf_add(out, "declare -x ", 11);
            buf_add(out, env[i], n);
            buf_add(out, "=\"", 2);
            buf_add(out, env[i] + n + 1, strlen(env[i] + n + 1));
            buf_add(out, "\"\n", 2);
        } else {
            buf_add(out, env[i], strlen(env[i]));
            buf_addc(out, '\n');
        }
    }
}

/* Runs built-in argv with its output on fd; gives its status. */
static int builtin(char **argv, int argc, int fd)
{
    struct buf out = {0};
    int st = 0;
    if (!strcmp(argv[0], "echo")) {
        for (int i = 1; i < argc; i++) {
            if (i > 1)
                buf_addc(&out, ' ');
            buf_add(&out, argv[i], strlen(argv[i]));
        }
        buf_addc(&out, '\n');
    } else if (!strcmp(argv[0], "export")) {
        if (argc == 1)
            listing(&out, 1);
        for (int i = 1; i < argc; i++) {
            const char *eq = strchr(argv[i], '=');
            if (!eq)
                die("export without a value", argv[i]);
            set_var(argv[i], (size_t)(eq - argv[i]), eq + 1, strlen(eq + 1));
        }
    } else if (!strcmp(argv[0], "env")) {
        listing(&out, 0);
    } else if (!strcmp(argv[0], "cd")) {
        if (argc != 2)
            die("cd takes one directory", NULL);
        if (chdir(argv[1]) < 0) {
            fprintf(stderr, "limit: cd: %s: %s\n", argv[1], strerror(errno));
            st = 1;
        }
    } else if (!strcmp(argv[0], "pwd")) {
        char dir[4096];
        if (!getcwd(dir, sizeof dir))
            die("getcwd", strerror(errno));
        buf_add(&out, dir, strlen(dir));
        buf_addc(&out, '\n');
    } else if (!strcmp(argv[0], "exit")) {
        exit(argc > 1 ? atoi(argv[1]) : status);
    }
    if (out.len)
        write_all(fd, out.s, out.len);
    free(out.s);
    return st;
}

/* ------------------------------------------------------------- lines */

static struct token *toks;
static size_t toks_cap;

struct stage {
    char **argv;
    int argc;
};

/* Reused from line to line: each stage's argv is a NULL-ended slice of
 * args. */
static char **args;
static size_t args_cap;
static struct stage *stages;
static size_t stages_cap;
static pid_t *pids;
static size_t pids_cap;

static int open_redirection(const char *file, int flags)
{
    int fd = open(file, flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        fprintf(stderr, "limit: %s: %s\n", file, strerror(errno));
        status = 1;
    }
    return fd;
}

/* Runs the line at p; a here-document's text follows it in the script up
 * to *next, which is moved past its delimiter. */
static void run_line(const char *p, const char *end, const char **next, const char *script_end)
{
    size_t n = tokenize(p, end, &toks, &toks_cap);
    if (n == 0)
        exit(status); /* an empty line ends every script */
    point_words(toks, n);
    args = grow(args, &args_cap, 2 * n + 1, sizeof *args);
    stages = grow(stages, &stages_cap, n + 1, sizeof *stages);
    int nst = 1;
    size_t na = 0;
    stages[0].argv = args;
    stages[0].argc = 0;
    const char *in_file = NULL, *out_file = NULL, *delim = NULL;
    int append = 0;
    for (size_t i = 0; i < n; i++) {
        struct token *t = &toks[i];
        if (t->kind == PIPE) {
            args[na++] = NULL;
            stages[nst].argv = args + na;
            stages[nst++].argc = 0;
            continue;
        }
        if (t->kind != WORD) {
            if (i + 1 == n || toks[i + 1].kind != WORD)
                die("a redirection without its word", NULL);
            const char *w = toks[++i].text;
            if (t->kind == IN)
                in_file = w;
            else if (t->kind == HEREDOC)
                delim = w;
            else
                out_file = w, append = t->kind == APPEND;
            continue;
        }
        args[na++] = t->text;
        stages[nst - 1].argc++;
    }
    args[na] = NULL;
    for (int i = 0; i < nst; i++)
        if (!stages[i].argc)
            die("an empty command", NULL);

    /* The here-document's text: the lines up to the delimiter. */
    const char *doc = NULL;
    size_t doc_len = 0;
    if (delim) {
        size_t dl = strlen(delim);
        doc = *next;
        const char *q = doc;
        for (;;) {
            if (q >= script_end)
                die("a here-document without its end", delim);
            const char *nl = memchr(q, '\n', (size_t)(script_end - q));
            const char *le = nl ? nl : script_end;
            if ((size_t)(le - q) == dl && !memcmp(q, delim, dl)) {
                doc_len = (size_t)(q - doc);
                *next = nl ? nl + 1 : script_end;
                break;
            }
            q = nl ? nl + 1 : script_end;
        }
    }

    int out = -1, in = -1;
    if (out_file && (out = open_redirection(out_file, O_WRONLY | O_CREAT |
                                                          (append ? O_APPEND : O_TRUNC))) < 0)
        return;
    if (in_file && (in = open_redirection(in_file, O_RDONLY)) < 0) {
        if (out >= 0)
            close(out);
        return;
    }

    if (nst == 1 && is_builtin(stages[0].argv[0])) {
        if (in >= 0 || delim)
            die("a built-in with input", NULL);
        status = builtin(stages[0].argv, stages[0].argc, out >= 0 ? out : 1);
        if (out >= 0)
            close(out);
        return;
    }

    int doc_w = -1;
    if (delim) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) < 0)
            die("pipe", strerror(errno));
        in = fds[0];
        doc_w = fds[1];
    }
    /* A built-in may only start the pipeline: it writes once the programs
     * after it are there to read. */
    int first_builtin = is_builtin(stages[0].argv[0]);
    int builtin_out = -1;
    pids = grow(pids, &pids_cap, (size_t)nst, sizeof *pids);
    int prev = in;
    for (int i = 0; i < nst; i++) {
        pids[i] = 0;
        if (i > 0 && is_builtin(stages[i].argv[0]))
            die("a built-in after a pipe", stages[i].argv[0]);
        int fds[2] = {-1, -1};
        int this_out = out;
        if (i + 1 < nst) {
            if (pipe2(fds, O_CLOEXEC) < 0)
                die("pipe", strerror(errno));
            this_out = fds[1];
        }
        if (i == 0 && first_builtin) {
            builtin_out = this_out;
        } else {
            pids[i] = start(stages[i].argv, prev, this_out);
            if (this_out >= 0 && this_out != out)
                close(this_out);
        }
        if (prev >= 0)
            close(prev);
        prev = fds[0];
    }
    if (out >= 0)
        close(out);
    if (doc_w >= 0) {
        write_all(doc_w, doc, doc_len);
        close(doc_w);
    }
    if (first_builtin) {
        builtin(stages[0].argv, stages[0].argc, builtin_out);
        close(builtin_out);
    }
    for (int i = 0; i < nst; i++)
        if (pids[i] > 0)
            status = wait_for(pids[i]);
        else if (i == nst - 1 && pids[i] < 0)
            status = 127;
}

static char *read_script(size_t *len)
{
    struct stat sb;
    size_t cap = 1 << 20;
    if (fstat(0, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0)
        cap = (size_t)sb.st_size + 1;
    char *s = malloc(cap);
    size_t n = 0;
    for (;;) {
        if (n == cap) {
            cap *= 2;
            s = realloc(s, cap);
        }
        if (!s)
            die("out of memory", NULL);
        ssize_t r = read(0, s + n, cap - n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            die("read", strerror(errno));
        if (r == 0)
            break;
        n += (size_t)r;
        /* A regular file read to its size is whole. */
        if (S_ISREG(sb.st_mode) && n == (size_t)sb.st_size)
            break;
    }
    *len = n;
    return s;
}

int main(int argc, char **argv)
{
    size_t len;
    char *script;
    if (argc == 3 && !strcmp(argv[1], "-c")) {
        script = argv[2];
        len = strlen(script);
    } else if (argc == 1) {
        script = read_script(&len);
    } else {
        die("usage: limit [-c TEXT] (else the script on standard input)", NULL);
    }
    load_environ();
    const char *end = script + len;
    const char *p = script;
    while (p < end) {
        const char *nl = memchr(p, '\n', (size_t)(end - p));
        const char *le = nl ? nl : end;
        const char *next = nl ? nl + 1 : end;
        run_line(p, le, &next, end);
        p = next;
    }
    return status;
}
