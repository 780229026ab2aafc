// Allocation failures on demand: every line of the tables is run through the
// line handler once for each k, with the k-th allocation of the shell failing,
// until a run completes without reaching k. Each run is a forked child with a
// fresh scratch directory, environment and status, so a crash is caught and
// nothing carries over. Every run must end cleanly (no crash, no live block,
// no descriptor left open, a result of 0 or 1, only known messages); the runs
// whose failure falls on a point the shell's failure handling speaks about
// get that exact outcome; the run with no failure gets the line's own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "env.h"
#include "reader.h"
#include "scratch.h"
#include "shell.h"

namespace
{

namespace fs = std::filesystem;
using alloc::Where;

// Every run starts from this environment and status.
const char *const kEnv[] = {"USER=bob", "PATH=/usr/bin:/bin", "HOME=/home/tindle", "A=0"};
constexpr int kStatusBefore = 7;
// Standard input of every run: a here-document, then a line of the script.
const char kStdin[] = "doc line\nEOF\nafter\n";
constexpr off_t kAfterFirst = 9; // just past "doc line\n"
constexpr off_t kAfterDoc = 13;  // just past "EOF\n"
const char kMallocMsg[] = "tindle: malloc failed\n";
const char kStatusMsg[] = "tindle: malloc failed"; // the status text's, on fd 1
constexpr long kMaxK = 5000;
constexpr unsigned kRunSeconds = 20;

// Fixture files of the scratch directory.
const char kInText[] = "from file\n";
const char kAppText[] = "old\n";
const char kSubdir[] = "tindle-sub";

constexpr int kMaxFds = 256;
struct FdSet {
    int n;
    int fd[kMaxFds];
};

// What the child tells about its run.
struct Report {
    int done;
    int result;
    int status;
    bool reached;
    Where where;
    size_t live;
    bool overflow;
    FdSet before;
    FdSet after;
    bool has_a;
    char a[64];
    bool has_b;
    char b[64];
    char cwd[PATH_MAX];
    off_t stdin_offset;
    // The environment list: in key order, closed by the end node.
    bool env_ok;
    int entries;
    // Start-up runs: whether the shell got to its loop, and the line read.
    bool started;
    bool has_line;
    char line[64];
    // What standard input still holds after the run (not for a terminal).
    char rest[64];
};

struct Outcome {
    Report rep;
    int wait_status;
    std::string out;
    std::string err;
    std::optional<std::string> file;
    alloc::ChildReport kids;
    std::string scratch;
};

// An exact outcome; unset fields are left to the invariants.
struct Expect {
    std::optional<int> result = std::nullopt;
    std::optional<int> status = std::nullopt;
    std::optional<std::string> out = std::nullopt;
    std::optional<std::string> err = std::nullopt;
    std::optional<std::string> out_suffix = std::nullopt;
    std::optional<std::string> err_prefix = std::nullopt;
    std::optional<std::string> err_suffix = std::nullopt;
    std::optional<std::optional<std::string>> a = std::nullopt; // nullopt inside: A absent
    std::optional<std::optional<std::string>> file = std::nullopt;
    std::optional<off_t> stdin_offset = std::nullopt;
};

struct Row {
    const char *line = "";
    // With no failure.
    const char *out = "";
    const char *err = "";
    int result = 0;
    int status = 0;
    std::optional<std::string> a = "0";          // A afterwards (nullopt: absent)
    std::optional<std::string> b = std::nullopt; // B afterwards
    const char *cwd = "";                        // "": the scratch directory; relative: below it
    // The file the line writes, what the scratch directory holds under that
    // name before the line, once the output stage has opened it, and after
    // the line.
    const char *file = nullptr;
    std::optional<std::string> file_fixture = std::nullopt;
    std::optional<std::string> file_opened = std::nullopt;
    std::optional<std::string> file_text = std::nullopt;
    // The file when the output stage cannot cut its words out of the line:
    // they become words of the command.
    std::optional<std::string> file_cut = std::nullopt;
    bool heredoc = false;
    // Standard input is a terminal with the text typed ahead.
    bool terminal = false;
    // Standard input is a pipe holding the text.
    bool piped = false;
    // The only command is a program: a failed lookup leaves the status alone.
    bool single_program = false;
    // Further messages a failure may bring ("prefix*": any line so starting)
    // and other outputs it may leave.
    std::vector<std::string> messages = {};
    std::vector<std::string> alt_out = {};
    // Exact outcomes for failures inside the executor, for this line.
    std::function<std::optional<Expect>(const Where &)> executor_rule = nullptr;
    // Exact outcomes for failures inside the shell's children; none for a line
    // whose children must reach no allocation.
    std::function<std::optional<Expect>(const alloc::ChildReport &)> child_rule = nullptr;
};

std::string show(const Where &w)
{
    if (w.depth == 0)
        return "(no recorded routine)";
    std::string s;
    for (int i = 0; i < w.depth; i++) {
        if (i > 0)
            s += " > ";
        s += alloc::fn_name(w.frames[i].fn);
        s += "#" + std::to_string(w.frames[i].ordinal);
        if (w.frames[i].first)
            s += "(first)";
    }
    return s;
}

std::string show(std::optional<std::string> s)
{
    return s ? "\"" + *s + "\"" : "(absent)";
}

// Descriptors open in this process, the directory stream's own left out.
FdSet open_fds()
{
    FdSet set{};
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return set;
    const int own = dirfd(dir);
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const int fd = std::atoi(e->d_name);
        if (fd != own && set.n < kMaxFds)
            set.fd[set.n++] = fd;
    }
    closedir(dir);
    return set;
}

std::set<int> as_set(const FdSet &s)
{
    return std::set<int>(s.fd, s.fd + s.n);
}

const t_env *find_entry(t_list **env, const char *key)
{
    for (const t_list *node = *env; node != nullptr && node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        if (std::string(entry->key) == key)
            return entry;
    }
    return nullptr;
}

void probe(t_list **env, const char *key, bool *has, char *value, size_t size)
{
    const t_env *entry = find_entry(env, key);
    *has = entry != nullptr;
    if (entry != nullptr)
        snprintf(value, size, "%s", entry->value);
}

// Which allocations fail in a run.
struct Mode {
    alloc::Scope scope;
    long k;                             // the first one to fail
    bool sticky = false;                // every one from k on, not only the k-th
    alloc::ChildReport *kids = nullptr; // where children report
};

// True when the list is made of entries in ascending key order, each with
// its two strings, and ends with the one node without an entry.
bool well_formed(t_list **env, int *entries)
{
    *entries = 0;
    if (env == nullptr || *env == nullptr)
        return false;
    const t_env *previous = nullptr;
    const t_list *node = *env;
    for (; node->next != nullptr; node = node->next) {
        const t_env *entry = static_cast<const t_env *>(node->content);
        if (entry == nullptr || entry->key == nullptr || entry->value == nullptr)
            return false;
        if (previous != nullptr && std::strcmp(previous->key, entry->key) >= 0)
            return false;
        previous = entry;
        ++*entries;
    }
    return node->content == nullptr;
}

// The made-up process environment, as main gets it.
struct ProcessEnv {
    std::vector<std::string> storage{std::begin(kEnv), std::end(kEnv)};
    std::vector<char *> table;

    ProcessEnv()
    {
        for (std::string &s : storage)
            table.push_back(s.data());
        table.push_back(nullptr);
    }
};

// What every body reports after its clean-up.
void finish(Report *rep)
{
    rep->live = alloc::live_blocks();
    rep->overflow = alloc::table_overflowed();
    alloc::stop_tracking();
    if (getcwd(rep->cwd, sizeof rep->cwd) == nullptr)
        rep->cwd[0] = '\0';
    // What the reader took ahead goes back before anyone else reads, as when
    // the shell starts a program or ends; so does the pipe it reads a pipe
    // through.
    ox_input_sync();
    rep->after = open_fds();
    rep->stdin_offset = lseek(0, 0, SEEK_CUR);
    if (!isatty(0)) {
        size_t n = 0;
        ssize_t got;
        while (n + 1 < sizeof rep->rest &&
               (got = read(0, rep->rest + n, sizeof rep->rest - 1 - n)) > 0)
            n += static_cast<size_t>(got);
    }
    rep->done = 1;
}

// Body of a run, in the forked child: one line through the handler on a
// fresh state, then the checks that need the child's own memory.
Report handle_line(const std::string &line, const Mode &mode)
{
    ProcessEnv env;
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');

    Report rep{};
    alloc::start_tracking();
    t_data data = {init_env(env.table.data()), kStatusBefore, nullptr};
    if (data.env == nullptr || ox_gen_exit_code_var(&data) != 0)
        _exit(3);
    rep.before = open_fds();

    alloc::arm(mode.scope, mode.k, mode.kids, mode.sticky);
    rep.result = ox_tindle(&data, text.data());
    alloc::disarm();

    rep.status = data.exit_code;
    rep.reached = alloc::reached();
    rep.where = alloc::where();
    rep.env_ok = well_formed(data.env, &rep.entries);
    probe(data.env, "A", &rep.has_a, rep.a, sizeof rep.a);
    probe(data.env, "B", &rep.has_b, rep.b, sizeof rep.b);
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    finish(&rep);
    return rep;
}

// Body of a start-up run: what main does before its loop, then the first
// line read.
Report start_up(const std::string &, const Mode &mode)
{
    ProcessEnv env;
    Report rep{};
    alloc::start_tracking();
    rep.before = open_fds();

    alloc::arm(mode.scope, mode.k, mode.kids, mode.sticky);
    t_data data = {nullptr, 0, nullptr};
    ox_gen_exit_code_var(&data);
    data.env = init_env(env.table.data());
    char *line = nullptr;
    if (data.env != nullptr) {
        rep.started = true;
        line = ox_get_user_input();
    }
    alloc::disarm();

    rep.reached = alloc::reached();
    rep.where = alloc::where();
    rep.has_line = line != nullptr;
    if (line != nullptr)
        snprintf(rep.line, sizeof rep.line, "%s", line);
    free(line);
    if (data.env != nullptr) {
        rep.env_ok = well_formed(data.env, &rep.entries);
        probe(data.env, "A", &rep.has_a, rep.a, sizeof rep.a);
        ox_lstclear(data.env, env_del);
        free(data.env);
    }
    free(data.exit_code_str);
    finish(&rep);
    return rep;
}

using Body = Report (*)(const std::string &line, const Mode &mode);

[[noreturn]] void child_run(Body body, const std::string &line, const Mode &mode, int report_fd)
{
    alarm(kRunSeconds);
    const Report rep = body(line, mode);
    if (pwrite(report_fd, &rep, sizeof rep, 0) != static_cast<ssize_t>(sizeof rep))
        _exit(4);
    _exit(0);
}

std::string read_fd(int fd)
{
    std::string out;
    char buf[4096];
    off_t at = 0;
    ssize_t n;
    while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return out;
}

int memfd_with(const char *name, const std::string &text)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd != -1 && !text.empty() &&
        (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
         lseek(fd, 0, SEEK_SET) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::string> read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One (line, k) run in a child of its own.
Outcome run(const Row &row, Mode mode, Body body = handle_line)
{
    Outcome o{};
    const std::string dir = scratch::make("tindle-alloc");
    if (dir.empty()) {
        ADD_FAILURE() << "no scratch directory";
        return o;
    }
    o.scratch = dir;
    const fs::path scratch(dir);
    std::ofstream(scratch / "in.txt", std::ios::binary) << kInText;
    if (row.file != nullptr && row.file_fixture)
        std::ofstream(scratch / row.file, std::ios::binary) << *row.file_fixture;
    fs::create_directory(scratch / kSubdir);

    int in = -1;
    if (row.piped) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            in = ends[0];
            if (write(ends[1], kStdin, sizeof kStdin - 1) != sizeof kStdin - 1)
                ADD_FAILURE() << "cannot fill the pipe";
            close(ends[1]);
        }
    } else {
        in = memfd_with("stdin", kStdin);
    }
    const int out = memfd_with("stdout", "");
    const int err = memfd_with("stderr", "");
    const int report = memfd_with("report", "");
    void *page = mmap(nullptr, sizeof(alloc::ChildReport), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (in == -1 || out == -1 || err == -1 || report == -1 || page == MAP_FAILED) {
        ADD_FAILURE() << "cannot set up the run";
        return o;
    }
    auto *kids = static_cast<alloc::ChildReport *>(page);
    // A terminal holds the text as typed ahead, for Readline to read.
    int master = -1;
    if (row.terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master == -1 || grantpt(master) != 0 || unlockpt(master) != 0 ||
            write(master, kStdin, kAfterFirst) != kAfterFirst) {
            ADD_FAILURE() << "cannot set up a terminal";
            return o;
        }
    }

    const pid_t pid = fork();
    if (pid == 0) {
        if (master != -1) {
            const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
            if (slave == -1 || dup2(slave, in) == -1)
                _exit(5);
            close(slave);
            close(master);
        }
        if (chdir(dir.c_str()) != 0 || dup2(in, 0) == -1 || dup2(out, 1) == -1 ||
            dup2(err, 2) == -1)
            _exit(5);
        close(in);
        close(out);
        close(err);
        mode.kids = kids;
        child_run(body, row.line, mode, report);
    }
    o.wait_status = -1;
    if (pid > 0)
        waitpid(pid, &o.wait_status, 0);
    o.out = read_fd(out);
    o.err = read_fd(err);
    const std::string rep = read_fd(report);
    if (rep.size() == sizeof o.rep)
        std::memcpy(&o.rep, rep.data(), sizeof o.rep);
    o.kids = *kids;
    if (row.file != nullptr)
        o.file = read_file(scratch / row.file);
    munmap(page, sizeof(alloc::ChildReport));
    if (master != -1)
        close(master);
    close(in);
    close(out);
    close(err);
    close(report);
    scratch::remove_tree(dir);
    return o;
}

std::string expected_cwd(const Row &row, const std::string &scratch)
{
    const std::string cwd = row.cwd;
    if (cwd.empty())
        return scratch;
    if (cwd[0] == '/')
        return cwd;
    return scratch + "/" + cwd;
}

std::optional<std::string> a_of(const Report &rep)
{
    return rep.has_a ? std::optional<std::string>(rep.a) : std::nullopt;
}

std::optional<std::string> b_of(const Report &rep)
{
    return rep.has_b ? std::optional<std::string>(rep.b) : std::nullopt;
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), std::string::npos, end) == 0;
}

size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// True when text is a run of allowed messages; *rest is what is not.
bool only_allowed(std::string text, const std::vector<std::string> &allowed, std::string *rest)
{
    while (!text.empty()) {
        bool taken = false;
        for (const std::string &msg : allowed) {
            if (!msg.empty() && msg.back() == '*') {
                const std::string prefix = msg.substr(0, msg.size() - 1);
                const size_t end = text.find('\n');
                if (text.compare(0, prefix.size(), prefix) == 0 && end != std::string::npos) {
                    text.erase(0, end + 1);
                    taken = true;
                    break;
                }
            } else if (!msg.empty() && text.compare(0, msg.size(), msg) == 0) {
                text.erase(0, msg.size());
                taken = true;
                break;
            }
        }
        if (!taken) {
            *rest = text;
            return false;
        }
    }
    return true;
}

// What must hold whatever allocation failed.
void check_invariants(const Row &row, const Outcome &o, const Mode &mode)
{
    const alloc::Scope scope = mode.scope;
    const Report &rep = o.rep;
    ASSERT_TRUE(WIFEXITED(o.wait_status) && WEXITSTATUS(o.wait_status) == 0)
        << "the run crashed or hung: wait status " << o.wait_status
        << (WIFSIGNALED(o.wait_status) ? ", signal " + std::to_string(WTERMSIG(o.wait_status))
                                       : std::string());
    ASSERT_EQ(rep.done, 1);
    EXPECT_FALSE(rep.overflow);
    EXPECT_EQ(rep.live, 0u) << "blocks left allocated";
    EXPECT_EQ(as_set(rep.after), as_set(rep.before)) << "descriptors opened or closed";
    EXPECT_TRUE(rep.result == 0 || rep.result == 1) << "result " << rep.result;
    if (scope == alloc::Scope::kShell && rep.reached) {
        EXPECT_GE(rep.where.depth, 1) << "an allocation outside every stage";
        EXPECT_FALSE(rep.where.has(alloc::kSyntax)) << "the syntax check allocates";
    }

    // A failure is reported at most once, on fd 2 or as the status text.
    const size_t on_err = occurrences(o.err, kMallocMsg);
    const size_t on_out = occurrences(o.out, kStatusMsg);
    const size_t failures = scope == alloc::Scope::kShell ? 1 : o.kids.reached;
    if (!mode.sticky) {
        EXPECT_LE(on_err + on_out, failures) << "stdout: " << o.out << "\nstderr: " << o.err;
    }
    std::string out = o.out;
    if (on_out > 0) {
        EXPECT_EQ(on_out, 1u) << "stdout: " << out;
        EXPECT_TRUE(ends_with(out, kStatusMsg)) << "status text message not last: " << out;
        if (!mode.sticky) {
            EXPECT_TRUE(rep.where.has(alloc::kStatusText)) << "status text message from elsewhere";
        }
        out.resize(out.size() - std::min(out.size(), sizeof kStatusMsg - 1));
    }
    const std::string full = row.out;
    bool out_ok = full.compare(0, out.size(), out) == 0 && out.size() <= full.size();
    for (const std::string &alt : row.alt_out)
        out_ok = out_ok || out == alt;
    EXPECT_TRUE(out_ok) << "stdout: " << o.out;

    std::vector<std::string> allowed = row.messages;
    allowed.push_back(kMallocMsg);
    if (*row.err != '\0')
        allowed.push_back(row.err);
    std::string rest;
    EXPECT_TRUE(only_allowed(o.err, allowed, &rest)) << "unexpected on stderr: " << rest;

    EXPECT_TRUE(rep.env_ok) << "environment list out of shape";
    const int entries = static_cast<int>(std::size(kEnv)) - (row.a ? 0 : 1) + (row.b ? 1 : 0);
    EXPECT_TRUE(rep.entries == static_cast<int>(std::size(kEnv)) || rep.entries == entries)
        << rep.entries << " entries";
    const std::optional<std::string> a = a_of(rep);
    EXPECT_TRUE(a == std::optional<std::string>("0") || a == row.a) << "A: " << show(a);
    const std::optional<std::string> b = b_of(rep);
    EXPECT_TRUE(!b || b == row.b) << "B: " << show(b);

    const std::string cwd = rep.cwd;
    EXPECT_TRUE(cwd == o.scratch || cwd == expected_cwd(row, o.scratch)) << "cwd " << cwd;

    if (scope == alloc::Scope::kShell) {
        EXPECT_TRUE(rep.stdin_offset == 0 || (row.heredoc && rep.stdin_offset == kAfterDoc))
            << "standard input read up to " << rep.stdin_offset;
    }

    if (row.file != nullptr) {
        const bool file_ok = o.file == row.file_fixture || o.file == row.file_opened ||
                             o.file == row.file_text || o.file == row.file_cut;
        EXPECT_TRUE(file_ok) << row.file << ": " << show(o.file);
    }
}

void check_expect(const Outcome &o, const Expect &e)
{
    const Report &rep = o.rep;
    if (e.result) {
        EXPECT_EQ(rep.result, *e.result);
    }
    if (e.status) {
        EXPECT_EQ(rep.status, *e.status);
    }
    if (e.out) {
        EXPECT_EQ(o.out, *e.out);
    }
    if (e.err) {
        EXPECT_EQ(o.err, *e.err);
    }
    if (e.out_suffix) {
        EXPECT_TRUE(ends_with(o.out, *e.out_suffix))
            << "stdout " << o.out << " does not end with " << *e.out_suffix;
    }
    if (e.err_prefix) {
        EXPECT_EQ(o.err.substr(0, e.err_prefix->size()), *e.err_prefix);
    }
    if (e.err_suffix) {
        EXPECT_TRUE(ends_with(o.err, *e.err_suffix))
            << "stderr " << o.err << " does not end with " << *e.err_suffix;
    }
    if (e.a) {
        EXPECT_EQ(show(a_of(rep)), show(*e.a)) << "A";
    }
    if (e.file) {
        EXPECT_EQ(show(o.file), show(*e.file)) << "file";
    }
    if (e.stdin_offset) {
        EXPECT_EQ(rep.stdin_offset, *e.stdin_offset) << "standard input offset";
    }
}

// The outcome the shell's failure handling gives for a failure at w, where it
// speaks about that point.
std::optional<Expect> stage_rule(const Row &row, const Where &w)
{
    if (w.depth == 0)
        return std::nullopt;
    const int stage = w.frames[0].fn;
    const off_t read_doc = row.heredoc ? kAfterDoc : 0;
    Expect e;
    switch (stage) {
    case alloc::kNormalizer:
        // No message; the shell ends; nothing opened or created yet.
        e = {.result = 1, .status = kStatusBefore, .out = "", .err = "", .a = "0"};
        e.file = row.file_fixture;
        e.stdin_offset = 0;
        return e;
    case alloc::kOutfile:
    case alloc::kInfile: {
        if (stage == alloc::kInfile && w.has(alloc::kHeredoc)) {
            // The shell reads the document itself: one it cannot hold whole (a
            // line, or the document) is read on to its delimiter, said why of, and
            // the line dropped; its command never runs.
            e = {.result = 0, .status = 1, .out = ""};
            e.err = std::string(w.has(alloc::kReadLine) ? kMallocMsg : "") +
                    "tindle: here-document: Cannot allocate memory\n";
            e.file = row.file_opened;
            e.stdin_offset = kAfterDoc;
            return e;
        }
        // Word tables of the check, the opening and the cut, in this order.
        const alloc::Frame *split = w.find(alloc::kSplitQuoted);
        if (split == nullptr || w.depth != 2)
            return std::nullopt;
        const bool output = stage == alloc::kOutfile;
        if (split->ordinal == 0 || split->ordinal == 1) {
            e = {.result = 0, .out = "", .err = kMallocMsg, .a = "0"};
            e.status = split->ordinal == 0 ? 2 : kStatusBefore;
            e.file = output ? row.file_fixture : row.file_opened;
            e.stdin_offset = 0; // no here-document has been read
            return e;
        }
        if (split->ordinal == 2) {
            // The message comes first: the line runs on with the words.
            Expect cut;
            cut.err_prefix = kMallocMsg;
            if (output)
                cut.file = row.file_cut;
            return cut;
        }
        return std::nullopt;
    }
    case alloc::kStatusText:
        // The refresh before the command list: message on fd 1, the shell ends.
        e = {.result = 1, .status = kStatusBefore, .out = kStatusMsg, .err = "", .a = "0"};
        e.file = row.file_opened;
        e.stdin_offset = read_doc;
        return e;
    case alloc::kParseCmds:
        // Only an expansion failure has a message; the shell ends.
        e = {.result = 1, .status = kStatusBefore, .out = "", .a = "0"};
        e.err = w.has(alloc::kEnvFiller) ? kMallocMsg : "";
        e.file = row.file_opened;
        e.stdin_offset = read_doc;
        return e;
    case alloc::kExecutor:
        if (w.depth >= 2 && w.frames[1].fn == alloc::kStatusText) {
            // The refresh after the walk: the commands have run.
            e.result = 1;
            e.out_suffix = kStatusMsg;
            return e;
        }
        if (row.single_program && w.depth == 2 && w.frames[1].fn == alloc::kSplit) {
            // The PATH table: nothing runs, no message, and that is a failure: 1.
            e = {.result = 0, .status = 1, .out = "", .err = ""};
            return e;
        }
        if (row.single_program && w.depth == 2 && w.frames[1].fn == alloc::kStrjoin) {
            // A directory and the name cannot be joined: nothing runs, status 1.
            e = {.result = 0, .status = 1, .out = "", .err = kMallocMsg};
            return e;
        }
        if (row.executor_rule)
            return row.executor_rule(w);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void check_baseline(const Row &row, const Outcome &o)
{
    EXPECT_EQ(o.out, row.out);
    EXPECT_EQ(o.err, row.err);
    EXPECT_EQ(o.rep.result, row.result);
    EXPECT_EQ(o.rep.status, row.status);
    EXPECT_EQ(show(a_of(o.rep)), show(row.a)) << "A";
    EXPECT_EQ(show(b_of(o.rep)), show(row.b)) << "B";
    EXPECT_EQ(std::string(o.rep.cwd), expected_cwd(row, o.scratch));
    EXPECT_EQ(o.rep.stdin_offset, row.heredoc ? kAfterDoc : 0);
    if (row.file != nullptr) {
        EXPECT_EQ(show(o.file), show(row.file_text)) << row.file;
    }
}

// Runs every k for each row, counting the runs into *runs. With sticky, every
// allocation from the k-th on fails, and only the invariants are checked.
void run_shell_rows(const std::vector<Row> &rows, bool sticky, long *runs)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("line: ") + row.line);
        for (long k = 1; k <= kMaxK; k++) {
            const Mode mode = {alloc::Scope::kShell, k, sticky};
            const Outcome o = run(row, mode);
            ++*runs;
            SCOPED_TRACE("k = " + std::to_string(k) + (sticky ? " and on" : "") + ", failed in " +
                         (o.rep.reached ? show(o.rep.where) : std::string("(none)")));
            check_invariants(row, o, mode);
            if (::testing::Test::HasFatalFailure())
                return;
            if (!o.rep.reached) {
                check_baseline(row, o);
                break;
            }
            if (!sticky) {
                if (const std::optional<Expect> e = stage_rule(row, o.rep.where))
                    check_expect(o, *e);
            }
            ASSERT_LT(k, kMaxK) << "the line never completed";
        }
    }
}

void run_shell_table(const std::vector<Row> &rows)
{
    long runs = 0;
    run_shell_rows(rows, false, &runs);
    std::cout << "[ alloc    ] " << runs << " runs\n";
}

const char kPipeMsg[] = "tindle: Pipe must be followed and preced by a command or redirection\n";

std::vector<Row> pipeline_rows()
{
    return {
        {.line = "echo hi | cat",
         .out = "hi\n",
         .err = "",
         .result = 0,
         .status = 0,
         .executor_rule = [](const Where &w) -> std::optional<Expect> {
             // cat's lookup: cat, the last command, does not run: status 1.
             if (w.depth == 2 && w.frames[1].fn == alloc::kSplit)
                 return Expect{.result = 0, .status = 1, .out = "", .err = ""};
             if (w.depth == 2 && w.frames[1].fn == alloc::kStrjoin)
                 return Expect{.result = 0, .status = 1, .out = "", .err = kMallocMsg};
             return std::nullopt;
         }},
        // Without cat the text never reaches wc, which counts nothing.
        {.line = "echo one two | cat | wc -c",
         .out = "8\n",
         .err = "",
         .result = 0,
         .status = 0,
         .alt_out = {"0\n"}},
    };
}

// Every block counted: clearing a list releases its nodes and, through the
// deleter, their contents; the end node without content too.
TEST(AllocTracking, ListClearReleasesEveryNode)
{
    alloc::start_tracking();
    t_list *head = nullptr;
    t_list **tail = &head;
    for (const char *text : {"one", "two", "three"}) {
        t_list *node = static_cast<t_list *>(ox_calloc(1, sizeof(t_list)));
        ASSERT_NE(node, nullptr);
        node->content = ox_strdup(text);
        *tail = node;
        tail = &node->next;
    }
    *tail = static_cast<t_list *>(ox_calloc(1, sizeof(t_list)));
    EXPECT_EQ(alloc::live_blocks(), 7U);
    ox_lstclear(&head, free);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(alloc::live_blocks(), 0U);
    alloc::stop_tracking();
}

TEST(AllocFailure, Pipelines)
{
    run_shell_table(pipeline_rows());
}

std::vector<Row> redirection_rows()
{
    return {
        // A failed cut leaves the words in the line: echo prints them too.
        {.line = "echo hi > out",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "out",
         .file_opened = "",
         .file_text = "hi\n",
         .file_cut = "hi > out\n"},
        {.line = "echo hi >> app",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "app",
         .file_fixture = kAppText,
         .file_opened = kAppText,
         .file_text = "old\nhi\n",
         .file_cut = "old\nhi >> app\n"},
        {.line = "cat < in.txt",
         .out = kInText,
         .err = "",
         .result = 0,
         .status = 0,
         .single_program = true,
         .messages = {"cat: *"}},
        {.line = "cat << EOF",
         .out = "doc line\n",
         .err = "",
         .result = 0,
         .status = 0,
         .heredoc = true,
         .single_program = true,
         .messages = {"cat: *", "tindle: here-document: *"}},
        // The input goes to the first command, the output to the last.
        {.line = "cat < in.txt | cat > copy",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "copy",
         .file_opened = "",
         .file_text = kInText,
         .file_cut = "",
         .messages = {"cat: *"}},
        // Only the last target receives the output.
        {.line = "echo a > f1 > f2",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "f2",
         .file_opened = "",
         .file_text = "a\n",
         .file_cut = "a > f1 > f2\n"},
        {.line = "cat << EOF > out",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "out",
         .file_opened = "",
         .file_text = "doc line\n",
         .file_cut = "",
         .heredoc = true,
         .single_program = true,
         .messages = {"cat: *", "tindle: here-document: *"}},
        // The document is read, then replaced by the file.
        {.line = "cat << EOF < in.txt",
         .out = kInText,
         .err = "",
         .result = 0,
         .status = 0,
         .heredoc = true,
         .single_program = true,
         .messages = {"cat: *", "tindle: here-document: *"}},
        // Nothing is left to run: the file is only created, the status stays.
        {.line = "> out",
         .out = "",
         .err = "",
         .result = 0,
         .status = kStatusBefore,
         .file = "out",
         .file_opened = "",
         .file_text = "",
         .file_cut = "",
         .messages = {">: command not found\n"}},
        // The middle command has no word and runs nothing.
        {.line = "echo x | > f | cat",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "f",
         .file_opened = "",
         .file_text = "",
         .file_cut = "",
         .messages = {">: command not found\n", "cat: *"}},
        {.line = "cat < missing",
         .out = "",
         .err = "tindle: missing: No such file or directory\n",
         .result = 0,
         .status = 2},
        {.line = "echo a >",
         .out = "",
         .err = "tindle: >: must be followed by an outfile\n",
         .result = 0,
         .status = 2},
    };
}

TEST(AllocFailure, Redirections)
{
    run_shell_table(redirection_rows());
}

std::vector<Row> expansion_rows()
{
    return {
        {.line = "echo $HOME", .out = "/home/tindle\n", .err = "", .result = 0, .status = 0},
        // $? shows the status the previous line left.
        {.line = "echo $?", .out = "7\n", .err = "", .result = 0, .status = 0},
        {.line = "echo \"$USER\" '$USER' a\"b c\"d",
         .out = "bob $USER ab cd\n",
         .err = "",
         .result = 0,
         .status = 0},
        {.line = "echo $A$HOME$?x",
         .out = "0/home/tindle7x\n",
         .err = "",
         .result = 0,
         .status = 0},
        // Unlike bash, $$ is the variable named "$" (none here), not the pid.
        {.line = "echo $$ $ \"$\"", .out = "$ $\n", .err = "", .result = 0, .status = 0},
    };
}

TEST(AllocFailure, Expansions)
{
    run_shell_table(expansion_rows());
}

std::vector<Row> builtin_rows()
{
    const auto export_rule = [](const Where &w) -> std::optional<Expect> {
        if (!w.has(alloc::kExport))
            return std::nullopt;
        // The argument still succeeds and nothing changes. A duplicate or the
        // entry's node has a message, the new entry none.
        if (w.has(alloc::kEnvInsert))
            return Expect{.result = 0,
                          .status = 0,
                          .out = "",
                          .err = w.has(alloc::kEnvLink) ? kMallocMsg : "",
                          .a = "0"};
        if (w.has(alloc::kCreateDup))
            return Expect{.result = 0, .status = 0, .out = "", .err = kMallocMsg, .a = "0"};
        // The name cannot be cut out: status 1, no message.
        return Expect{.result = 0, .status = 1, .out = "", .err = "", .a = "0"};
    };
    return {
        {.line = "export A=1",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .a = "1",
         .executor_rule = export_rule},
        {.line = "export B=2",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .b = "2",
         .executor_rule = export_rule},
        {.line = "unset A", .out = "", .err = "", .result = 0, .status = 0, .a = std::nullopt},
        {.line = "cd /tmp", .out = "", .err = "", .result = 0, .status = 0, .cwd = "/tmp"},
        // A relative directory is joined to the working directory.
        {.line = "cd tindle-sub",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .cwd = kSubdir,
         .messages = {"No suck file or directory"},
         .executor_rule = [](const Where &w) -> std::optional<Expect> {
             // No buffer for the working directory counts as an empty one:
             // "/tindle-sub" is tried, and does not exist.
             if (w.depth == 2 && w.frames[1].fn == alloc::kGetPwd)
                 return Expect{
                     .result = 0, .status = 1, .out = "", .err = "No suck file or directory"};
             if (w.depth == 2 && w.frames[1].fn == alloc::kStrjoin)
                 return Expect{.result = 0,
                               .status = 1,
                               .out = "",
                               .err_suffix = "No suck file or directory"};
             return std::nullopt;
         }},
        {.line = "exit 3", .out = "", .err = "", .result = 1, .status = 3},
        {.line = "export A",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .a = "",
         .executor_rule = export_rule},
        {.line = "unset A B", .out = "", .err = "", .result = 0, .status = 0, .a = std::nullopt},
        // A refused exit leaves the shell running; the next command still runs.
        {.line = "exit 1 2 | echo x",
         .out = "x\n",
         .err = "tindle: exit too many arguments",
         .result = 0,
         .status = 0},
        // A built-in's output reaches the next command.
        {.line = "env | cat",
         .out = "A=0\nHOME=/home/tindle\nPATH=/usr/bin:/bin\nUSER=bob\n",
         .err = "",
         .result = 0,
         .status = 0},
    };
}

TEST(AllocFailure, Builtins)
{
    run_shell_table(builtin_rows());
}

std::vector<Row> error_rows()
{
    return {
        {.line = "echo hi |", .out = "", .err = kPipeMsg, .result = 1, .status = 2},
        {.line = "nosuch",
         .out = "",
         .err = "nosuch: command not found\n",
         .result = 0,
         .status = 127,
         .single_program = true},
        {.line = "echo hi | nosuch",
         .out = "",
         .err = "nosuch: command not found\n",
         .result = 0,
         .status = 127},
        // A path is not looked up; a missing one gives 127, as a name not found.
        {.line = "./nosuch",
         .out = "",
         .err = "tindle: ./nosuch: No such file or directory\n",
         .result = 0,
         .status = 127,
         .single_program = true,
         .executor_rule = [](const Where &w) -> std::optional<Expect> {
             // The copy of the path: nothing runs, status 1.
             if (w.depth == 1)
                 return Expect{.result = 0, .status = 1, .out = "", .err = kMallocMsg};
             return std::nullopt;
         }},
    };
}

TEST(AllocFailure, Errors)
{
    run_shell_table(error_rows());
}

// Every allocation from the k-th on fails, so that the clean-up paths meet
// failures too: only what must always hold is checked.
TEST(AllocFailure, StickyFailures)
{
    long runs = 0;
    for (const auto &rows :
         {pipeline_rows(), redirection_rows(), expansion_rows(), builtin_rows(), error_rows()}) {
        run_shell_rows(rows, true, &runs);
        if (HasFatalFailure())
            break;
    }
    std::cout << "[ alloc    ] " << runs << " runs\n";
}

// Start-up and reading, as main does them before its loop: the status text,
// the environment list, the first line.
TEST(AllocFailure, StartUp)
{
    const std::vector<Row> rows = {
        {.line = "(standard input is a file)"},
        {.line = "(standard input is a pipe)", .piped = true},
        {.line = "(standard input is a terminal)", .terminal = true},
    };
    // Once a line has been read, or has failed to be, the input stands right
    // behind it: nothing past the line is taken.
    const std::string whole = kStdin;
    const std::string behind_first = whole.substr(kAfterFirst);
    long runs = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        for (long k = 1; k <= kMaxK; k++) {
            const Outcome o = run(row, {alloc::Scope::kShell, k}, start_up);
            const Report &rep = o.rep;
            const Where &w = rep.where;
            runs++;
            SCOPED_TRACE("k = " + std::to_string(k) + ", failed in " +
                         (rep.reached ? show(w) : std::string("(none)")));
            ASSERT_TRUE(WIFEXITED(o.wait_status) && WEXITSTATUS(o.wait_status) == 0)
                << "the run crashed or hung: wait status " << o.wait_status;
            ASSERT_EQ(rep.done, 1);
            EXPECT_FALSE(rep.overflow);
            EXPECT_EQ(rep.live, 0u) << "blocks left allocated";
            EXPECT_EQ(as_set(rep.after), as_set(rep.before)) << "descriptors opened or closed";
            if (rep.started) {
                EXPECT_TRUE(rep.env_ok) << "environment list out of shape";
            }
            const bool read_first = rep.has_line || w.has(alloc::kReadLine);
            if (!row.terminal) {
                EXPECT_EQ(std::string(rep.rest), read_first ? behind_first : whole)
                    << "left on standard input";
            }
            if (!rep.reached) {
                EXPECT_TRUE(rep.started && rep.has_line);
                EXPECT_EQ(std::string(rep.line), "doc line");
                EXPECT_EQ(o.err, "");
                EXPECT_EQ(show(a_of(rep)), show(std::string("0")));
                if (!row.terminal) {
                    EXPECT_EQ(o.out, "");
                }
                break;
            }
            ASSERT_GE(w.depth, 1);
            const alloc::Frame &outer = w.frames[0];
            if (outer.fn == alloc::kStatusText) {
                // Its message, and start-up goes on.
                EXPECT_TRUE(rep.started && rep.has_line);
                EXPECT_EQ(o.err, "");
                EXPECT_EQ(o.out.substr(0, sizeof kStatusMsg - 1), kStatusMsg);
            } else if (outer.fn == alloc::kInitEnv) {
                // The cell, the end node, then per string its entry, key,
                // value and the node that add_sort links in.
                const long step = outer.offset - 2;
                EXPECT_EQ(w.has(alloc::kEnvLink), step >= 0 && step % 4 == 3)
                    << "the node is not the fourth allocation of a string";
                if (step >= 0 && step % 4 == 3) {
                    // The entry is dropped with a message; the list stands.
                    EXPECT_TRUE(rep.started && rep.has_line);
                    EXPECT_EQ(o.err, kMallocMsg);
                    EXPECT_EQ(rep.has_a, step / 4 != 3) << "A";
                } else {
                    // Released half-way: no shell, no message.
                    EXPECT_FALSE(rep.started);
                    EXPECT_EQ(o.err, "");
                }
            } else if (outer.fn == alloc::kUserInput) {
                // The loop ends: silently without a directory buffer, with the
                // message for the prompt or the line.
                EXPECT_TRUE(rep.started);
                EXPECT_FALSE(rep.has_line);
                EXPECT_EQ(o.err, w.has(alloc::kGetPwd) ? "" : kMallocMsg);
            } else {
                ADD_FAILURE() << "a start-up allocation outside its stages";
            }
            ASSERT_LT(k, kMaxK);
        }
    }
    std::cout << "[ alloc    ] " << runs << " runs\n";
}

// Where each child that reached k failed.
std::vector<Where> child_failures(const alloc::ChildReport &kids)
{
    const int n = std::min(kids.reached, alloc::kMaxChildReports);
    return std::vector<Where>(kids.where, kids.where + n);
}

// The children the shell makes without a terminal: a program's, which is
// vfork's or fork's until it execs and allocates nothing there (its
// environment table is made before the fork, so that a vfork child never
// touches the shell's heap). A here-document is read by the shell itself.
TEST(AllocFailure, Children)
{
    const std::vector<Row> rows = {
        // No child_rule: the child must reach no allocation at all.
        {.line = "/usr/bin/env",
         .out = "A=0\nHOME=/home/tindle\nPATH=/usr/bin:/bin\nUSER=bob\n",
         .err = "",
         .result = 0,
         .status = 0},
        {.line = "echo hi | cat", .out = "hi\n", .err = "", .result = 0, .status = 0},
        // Without a terminal the shell reads a document itself: no child reads
        // it, and cat allocates nothing before it execs.
        {.line = "cat << EOF",
         .out = "doc line\n",
         .err = "",
         .result = 0,
         .status = 0,
         .heredoc = true},
    };
    long runs = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("line: ") + row.line);
        for (long k = 1; k <= kMaxK; k++) {
            const Outcome o = run(row, {alloc::Scope::kChildren, k});
            runs++;
            std::string where;
            for (const Where &w : child_failures(o.kids))
                where += " [" + show(w) + "]";
            SCOPED_TRACE("k = " + std::to_string(k) + " in every child, failed in" +
                         (where.empty() ? std::string(" (none)") : where));
            check_invariants(row, o, {alloc::Scope::kChildren, k});
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_FALSE(o.rep.reached) << "the shell process itself failed";
            if (o.kids.reached == 0) {
                check_baseline(row, o);
                break;
            }
            if (!row.child_rule) {
                ADD_FAILURE() << "a child that execs a program allocated";
                break;
            }
            if (const std::optional<Expect> e = row.child_rule(o.kids))
                check_expect(o, *e);
            ASSERT_LT(k, kMaxK) << "the children never completed";
        }
    }
    std::cout << "[ alloc    ] " << runs << " runs\n";
}

} // namespace
