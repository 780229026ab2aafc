// Paths followed by hand, one name at a time, as the kernel follows them, so
// that the caller can judge every link and directory met on the way: the
// kernel's own checks (fs.protected_symlinks) are not there to rely on, and
// a file the shell opens or loads must not come through another user's link.
#pragma once

#include <sys/stat.h>

// Asked of each name met: at, its path from the real directory it is in;
// dir, that directory's status; entry, the name's own (lstat); last, whether
// it ends the path. 0 to go on; else an errno that ends the walk with it.
typedef int t_follow_judge(const char *at, const struct stat *dir, const struct stat *entry,
                           bool last, void *ctx);

// Where a walk ended: the real directory (no link, ".", "..") and the last
// name in it, and that name's status when it exists.
struct s_followed {
    char *dir;  // malloc'd
    char *name; // malloc'd
    struct stat st;
    bool exists;
    bool slash; // a '/' followed the name: the path asked for a directory
};
typedef s_followed t_followed;

// Follows path, absolute, from "/" through its links (at most 40, each one's
// text taken from the link's own directory), asking judge of every name met.
// A last name that does not exist ends the walk too. 0, with *out the
// caller's to release (ox_follow_free); or the errno: the judge's, EINVAL for
// a path that is not absolute, EISDIR for one that ends in "/", "." or "..",
// ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG, ENOMEM, or that of lstat.
int ox_follow(const char *path, t_follow_judge *judge, void *ctx, t_followed *out);
void ox_follow_free(t_followed *out);
