// Paths followed by hand: where each one ends, what the judge is asked on the way, and how a
// refusal, a loop or a missing name ends the walk. Checked against a tree of links made here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fixtures.h"
#include "follow.h"

namespace
{

struct Asked {
    std::string root; // taken off the front of each path
    std::vector<std::string> names;
    std::string refuse; // a name the judge refuses, with EACCES
};

int judge(const char *at, const struct stat *dir, const struct stat *entry, bool last, void *ctx)
{
    auto *asked = static_cast<Asked *>(ctx);
    EXPECT_TRUE(S_ISDIR(dir->st_mode)) << at;
    // The names above the scratch directory are the machine's.
    const std::string name = at;
    if (name.rfind(asked->root + "/", 0) != 0)
        return 0;
    const std::string under = name.substr(asked->root.size());
    asked->names.push_back(under + (S_ISLNK(entry->st_mode) ? "@" : "") + (last ? "$" : ""));
    return under == asked->refuse ? EACCES : 0;
}

TEST(Follow, EachPathEndsWhereTheKernelWouldTakeIt)
{
    fixtures::Scratch scratch;
    const std::string root = scratch.dir.string();
    namespace fs = std::filesystem;
    fs::create_directories(scratch.dir / "d/sub");
    scratch.file("d/f", "", 0600);
    const std::vector<std::pair<std::string, std::string>> links = {
        {"rel", "d/f"},     {"abs", root + "/d/f"}, {"up", "d/sub/../f"},
        {"tosub", "d/sub"}, {"chain1", "chain2"},   {"chain2", "d/f"},
        {"loop", "loop"},   {"dangling", "d/new"},  {"d/sub/back", "../../rel"},
        {"slashed", "d/"},  {"todot", "."},
    };
    for (const auto &[name, text] : links)
        ASSERT_EQ(symlink(text.c_str(), (scratch.dir / name).c_str()), 0) << name;

    const struct {
        std::string path; // under the scratch directory; "!" before it: as it is
        int err;
        std::string dir; // where it ended, under the scratch directory
        std::string name;
        bool exists;
        bool slash;
        std::vector<std::string> asked; // @ a link, $ the last name
        std::string refuse = "";
    } rows[] = {
        {"/d/f", 0, "/d", "f", true, false, {"/d", "/d/f$"}},
        {"//d//./f", 0, "/d", "f", true, false, {"/d", "/d/f$"}},
        {"/rel", 0, "/d", "f", true, false, {"/rel@$", "/d", "/d/f$"}},
        {"/abs", 0, "/d", "f", true, false, {"/abs@$", "/d", "/d/f$"}},
        {"/up", 0, "/d", "f", true, false, {"/up@$", "/d", "/d/sub", "/d/f$"}},
        // ".." after a link goes up from where the link led, as in the kernel.
        {"/tosub/../f", 0, "/d", "f", true, false, {"/tosub@", "/d", "/d/sub", "/d/f$"}},
        {"/chain1", 0, "/d", "f", true, false, {"/chain1@$", "/chain2@$", "/d", "/d/f$"}},
        {"/d/sub/back",
         0,
         "/d",
         "f",
         true,
         false,
         {"/d", "/d/sub", "/d/sub/back@$", "/rel@$", "/d", "/d/f$"}},
        {"/dangling", 0, "/d", "new", false, false, {"/dangling@$", "/d"}},
        {"/d/new/", 0, "/d", "new", false, true, {"/d"}},
        {"/slashed", 0, "", "d", true, true, {"/slashed@$", "/d$"}},
        {"/d/", 0, "", "d", true, true, {"/d$"}},
        {"/d/.", EISDIR, "", "", false, false, {"/d"}},
        {"/todot", EISDIR, "", "", false, false, {"/todot@$"}},
        {"/d/f/x", ENOTDIR, "", "", false, false, {"/d", "/d/f"}},
        {"/missing/x", ENOENT, "", "", false, false, {}},
        {"/loop", ELOOP, "", "", false, false, std::vector<std::string>(41, "/loop@$")},
        {"!/", EISDIR, "", "", false, false, {}},
        {"!d/f", EINVAL, "", "", false, false, {}},
        // A refusal ends the walk with the judge's errno, wherever it comes.
        {"/chain1", EACCES, "", "", false, false, {"/chain1@$", "/chain2@$"}, "/chain2"},
        {"/d/sub/back", EACCES, "", "", false, false, {"/d", "/d/sub"}, "/d/sub"},
    };
    for (const auto &row : rows) {
        const std::string path = row.path[0] == '!' ? row.path.substr(1) : root + row.path;
        SCOPED_TRACE(path + (row.refuse.empty() ? "" : ", refusing " + row.refuse));
        Asked asked{root, {}, row.refuse};
        t_followed end;
        const int err = ox_follow(path.c_str(), judge, &asked, &end);
        EXPECT_EQ(err, row.err) << std::strerror(err);
        EXPECT_EQ(asked.names, row.asked);
        if (err != 0) {
            EXPECT_EQ(end.dir, nullptr);
            EXPECT_EQ(end.name, nullptr);
            continue;
        }
        EXPECT_EQ(std::string(end.dir), root + row.dir);
        EXPECT_EQ(std::string(end.name), row.name);
        EXPECT_EQ(end.exists, row.exists);
        EXPECT_EQ(end.slash, row.slash);
        struct stat st;
        if (row.exists && stat(path.c_str(), &st) == 0)
            EXPECT_EQ(end.st.st_ino, st.st_ino);
        else if (row.exists)
            ADD_FAILURE() << "stat " << path;
        ox_follow_free(&end);
    }
}

} // namespace
