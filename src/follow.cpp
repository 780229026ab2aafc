#include "follow.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "tindle.h"

namespace
{

// Links followed from the name to the end, as many as the kernel follows.
constexpr int kMaxLinks = 40;

// Where the walk is: the real directory reached and its status, and the text
// still to follow from there, from at on.
struct s_walk {
    char *dir;
    struct stat st;
    char *rest;
    size_t at;
    int links;
};

// name, n bytes, in the directory dir. Null when memory runs out.
char *ox_follow_join(const char *dir, const char *name, size_t n)
{
    char *part = ox_substr(name, 0, n);
    char *joined =
        part != nullptr ? ox_strmerger(3, dir, dir[1] == '\0' ? "" : "/", part) : nullptr;
    free(part);
    return joined;
}

// The walk goes back to "/" (a link's text that starts there), or up from its
// directory (".."; "/" stays). 0, or the errno.
int ox_follow_root(s_walk *w)
{
    char *root = ox_strdup("/");
    if (root == nullptr)
        return ENOMEM;
    free(w->dir);
    w->dir = root;
    return lstat(w->dir, &w->st) != 0 ? errno : 0;
}

int ox_follow_up(s_walk *w)
{
    size_t end = ox_strlen(w->dir);
    while (end > 1 && w->dir[end - 1] != '/')
        end--;
    w->dir[end > 1 ? end - 1 : 1] = '\0';
    return lstat(w->dir, &w->st) != 0 ? errno : 0;
}

// The link at entry: its text, then what followed it, becomes the rest of
// the walk. slash keeps a last '/' of the path. 0, or the errno.
int ox_follow_link(s_walk *w, const char *entry, size_t next, bool slash)
{
    if (++w->links > kMaxLinks)
        return ELOOP;
    char text[PATH_MAX];
    const ssize_t n = readlink(entry, text, sizeof text);
    if (n < 0)
        return errno;
    if (static_cast<size_t>(n) == sizeof text)
        return ENAMETOOLONG;
    if (n == 0)
        return ENOENT;
    text[n] = '\0';
    const char *after = w->rest + next;
    char *rest = *after != '\0' || slash ? ox_strmerger(3, text, "/", after) : ox_strdup(text);
    if (rest == nullptr)
        return ENOMEM;
    free(w->rest);
    w->rest = rest;
    w->at = 0;
    return text[0] == '/' ? ox_follow_root(w) : 0;
}

// One name of the walk, n bytes at w->rest + w->at, the next one at next.
// 0 with *done once out is filled; 0 to go on; else the errno.
int ox_follow_name(s_walk *w, size_t n, size_t next, t_follow_judge *judge, void *ctx,
                   t_followed *out, bool *done)
{
    const char *name = w->rest + w->at;
    const bool last = w->rest[next] == '\0';
    const bool slash = last && next > w->at + n;
    if (n == 1 && name[0] == '.') {
        w->at = next;
        return last ? EISDIR : 0;
    }
    if (n == 2 && name[0] == '.' && name[1] == '.') {
        w->at = next;
        const int err = ox_follow_up(w);
        return err == 0 && last ? EISDIR : err;
    }
    char *entry = ox_follow_join(w->dir, name, n);
    if (entry == nullptr)
        return ENOMEM;
    struct stat st;
    int err = lstat(entry, &st) != 0 ? errno : 0;
    if (err == 0 && judge != nullptr)
        err = judge(entry, &w->st, &st, last, ctx);
    if (err == 0 && S_ISLNK(st.st_mode)) {
        err = ox_follow_link(w, entry, next, slash);
    } else if ((err == 0 || err == ENOENT) && last) {
        out->dir = w->dir;
        out->name = ox_substr(name, 0, n);
        out->exists = err == 0;
        out->st = st;
        out->slash = slash;
        w->dir = nullptr;
        *done = true;
        err = out->name == nullptr ? ENOMEM : 0;
    } else if (err == 0 && !S_ISDIR(st.st_mode)) {
        err = ENOTDIR;
    } else if (err == 0) {
        free(w->dir);
        w->dir = entry;
        entry = nullptr;
        w->st = st;
        w->at = next;
    }
    free(entry);
    return err;
}

} // namespace

int ox_follow(const char *path, t_follow_judge *judge, void *ctx, t_followed *out)
{
    *out = {};
    if (path[0] != '/')
        return EINVAL;
    s_walk w = {nullptr, {}, ox_strdup(path), 0, 0};
    int err = w.rest == nullptr ? ENOMEM : ox_follow_root(&w);
    for (bool done = false; err == 0 && !done;) {
        while (w.rest[w.at] == '/')
            w.at++;
        size_t end = w.at;
        while (w.rest[end] != '\0' && w.rest[end] != '/')
            end++;
        size_t next = end;
        while (w.rest[next] == '/')
            next++;
        if (end == w.at)
            err = EISDIR;
        else
            err = ox_follow_name(&w, end - w.at, next, judge, ctx, out, &done);
    }
    ox_freer_ultimate(2, w.dir, w.rest);
    if (err != 0)
        ox_follow_free(out);
    return err;
}

void ox_follow_free(t_followed *out)
{
    ox_freer_ultimate(2, out->dir, out->name);
    out->dir = out->name = nullptr;
}
