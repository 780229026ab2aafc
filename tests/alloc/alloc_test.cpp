// Allocation failures on demand: every line of the tables is run through the
// line handler once for each k, with the k-th allocation of the shell failing,
// until a run completes without reaching k. Each run is a forked child with a
// fresh scratch directory, environment and status, so a crash is caught and
// nothing carries over. Every run must end cleanly (no crash, no live block,
// no descriptor left open, a result of 0 or 1, only known messages).
//
// Then the line's rules. A rule names a stage the handler calls (the
// outermost recorded frame: which stage failed, never which routine below
// it allocated) and the outcome a user sees: the result, the status, both
// outputs, the variables, the file, what is left of standard input. A run
// whose failure falls in a stage must give the outcome of one of the rules
// of that stage, and every rule must apply to at least one run: a rule that
// no run meets describes a failure that can no longer happen, and fails the
// table with its name. The run with no failure gets the line's own outcome.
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
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "env.h"
#include "messages.h"
#include "reader.h"
#include "scratch.h"
#include "shell.h"
#include "visible.h"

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
const std::string &kMallocMsg = msg::kMallocFailed;
const std::string &kStatusMsg = msg::kMallocFailedStatus; // the status text's, on fd 1
const std::string kDocMsg = msg::heredoc("Cannot allocate memory");
// The statuses the handler gives: a line a check rejects, a document that
// could not be had or a command not run.
constexpr int kRefused = 2;
constexpr int kFailed = 1;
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
    // Start-up runs: whether the shell got to its loop, the line read, and
    // the keys of the environment it lacks.
    bool started;
    bool has_line;
    char line[64];
    char missing[64];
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

using Text = std::optional<std::string>; // nullopt: absent

// An outcome as a user sees it; unset fields are left to the invariants.
struct Expect {
    std::optional<int> result = std::nullopt;
    std::optional<int> status = std::nullopt;
    std::optional<std::string> out = std::nullopt;
    std::optional<std::string> out_prefix = std::nullopt;
    std::optional<std::string> err = std::nullopt;
    std::optional<Text> a = std::nullopt;
    std::optional<Text> b = std::nullopt;
    std::optional<Text> file = std::nullopt;
    std::optional<off_t> stdin_offset = std::nullopt;
    // Start-up runs.
    std::optional<bool> started = std::nullopt;
    std::optional<bool> has_line = std::nullopt;
    std::optional<std::string> rest = std::nullopt;
    std::optional<int> entries = std::nullopt;
};

// One outcome a failure in a stage may have.
struct Rule {
    std::string name;
    int stage; // alloc::Fn: the outermost frame of the failures it speaks about
    Expect expect;
};

// Where the line stops: it passes every check, the syntax check ends the
// shell, or a redirection stage rejects it.
enum class Refusal { kNone, kSyntax, kRedirection };

struct Row {
    const char *line = "";
    // With no failure.
    const char *out = "";
    std::string err = "";
    int result = 0;
    int status = 0;
    Text a = "0";          // A afterwards (nullopt: absent)
    Text b = std::nullopt; // B afterwards
    const char *cwd = "";  // "": the scratch directory; relative: below it
    // The file the line writes, what the scratch directory holds under that
    // name before the line, once the output stage has opened it, and after
    // the line.
    const char *file = nullptr;
    Text file_fixture = std::nullopt;
    Text file_opened = std::nullopt;
    Text file_text = std::nullopt;
    bool heredoc = false;
    Refusal refused = Refusal::kNone;
    // The line reaches the walk with a command to run.
    bool walks = true;
    // The status text shows this status, not the one before (-1: it is
    // fresh), as after a line that a check rejected.
    int stale_text = -1;
    // Standard input is a terminal with the text typed ahead.
    bool terminal = false;
    // Standard input is a pipe holding the text.
    bool piped = false;
    // Further messages and outputs a run with every allocation from k on
    // failing may leave ("prefix*": any line so starting).
    std::vector<std::string> messages = {};
    std::vector<std::string> alt_out = {};
    // The outcomes of failures in the walk, besides its status text.
    std::vector<Rule> walk_rules = {};
};

std::string show(const Where &w)
{
    if (w.depth == 0)
        return "(no recorded stage)";
    std::string s;
    for (int i = 0; i < w.depth; i++) {
        if (i > 0)
            s += " > ";
        s += alloc::fn_name(w.frames[i].fn);
        s += "#" + std::to_string(w.frames[i].ordinal);
    }
    return s + ", its allocation " + std::to_string(w.frames[w.depth - 1].offset + 1);
}

std::string show(Text s)
{
    return s ? "\"" + text::visible(*s) + "\"" : "(absent)";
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

// The keys of kEnv that the list lacks, parted by blanks.
void missing_keys(t_list **env, char *out, size_t size)
{
    std::string missing;
    for (const std::string var : kEnv) {
        const std::string key = var.substr(0, var.find('='));
        if (find_entry(env, key.c_str()) == nullptr)
            missing += (missing.empty() ? "" : " ") + key;
    }
    snprintf(out, size, "%s", missing.c_str());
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
Report handle_line(const Row &row, const Mode &mode)
{
    ProcessEnv env;
    const std::string line = row.line;
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');

    Report rep{};
    alloc::start_tracking();
    // A stale status text is made for another status, as the line after a
    // rejected one finds it: the handler set the status, and the text is the
    // next line's to refresh.
    t_data data = {init_env(env.table.data()), row.stale_text >= 0 ? row.stale_text : kStatusBefore,
                   nullptr};
    if (data.env == nullptr || ox_gen_exit_code_var(&data) != 0)
        _exit(3);
    data.exit_code = kStatusBefore;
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
    // As main does: the programs' table goes with the list.
    env_strs_drop();
    ox_lstclear(data.env, env_del);
    free(data.env);
    free(data.exit_code_str);
    finish(&rep);
    return rep;
}

// Body of a start-up run: what main does before its loop, then the first
// line read.
Report start_up(const Row &, const Mode &mode)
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
        missing_keys(data.env, rep.missing, sizeof rep.missing);
        env_strs_drop();
        ox_lstclear(data.env, env_del);
        free(data.env);
    }
    free(data.exit_code_str);
    finish(&rep);
    return rep;
}

using Body = Report (*)(const Row &row, const Mode &mode);

[[noreturn]] void child_run(Body body, const Row &row, const Mode &mode, int report_fd)
{
    alarm(kRunSeconds);
    const Report rep = body(row, mode);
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
        child_run(body, row, mode, report);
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
        EXPECT_NE(rep.where.stage(), alloc::kSyntax) << "the syntax check allocates";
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
            // The handler refreshes the text before the list, the walk after it.
            const int stage = rep.where.stage();
            EXPECT_TRUE(stage == alloc::kStatusText || stage == alloc::kExecutor)
                << "the status text's message from the " << alloc::fn_name(stage);
        }
        out.resize(out.size() - std::min(out.size(), kStatusMsg.size()));
    }
    const std::string full = row.out;
    bool out_ok = full.compare(0, out.size(), out) == 0 && out.size() <= full.size();
    for (const std::string &alt : row.alt_out)
        out_ok = out_ok || out == alt;
    EXPECT_TRUE(out_ok) << "stdout: " << o.out;

    std::vector<std::string> allowed = row.messages;
    allowed.push_back(kMallocMsg);
    if (!row.err.empty())
        allowed.push_back(row.err);
    std::string rest;
    EXPECT_TRUE(only_allowed(o.err, allowed, &rest)) << "unexpected on stderr: " << rest;

    EXPECT_TRUE(rep.env_ok) << "environment list out of shape";
    const int entries = static_cast<int>(std::size(kEnv)) - (row.a ? 0 : 1) + (row.b ? 1 : 0);
    EXPECT_TRUE(rep.entries == static_cast<int>(std::size(kEnv)) || rep.entries == entries)
        << rep.entries << " entries";
    const Text a = a_of(rep);
    EXPECT_TRUE(a == Text("0") || a == row.a) << "A: " << show(a);
    const Text b = b_of(rep);
    EXPECT_TRUE(!b || b == row.b) << "B: " << show(b);

    const std::string cwd = rep.cwd;
    EXPECT_TRUE(cwd == o.scratch || cwd == expected_cwd(row, o.scratch)) << "cwd " << cwd;

    if (scope == alloc::Scope::kShell) {
        EXPECT_TRUE(rep.stdin_offset == 0 || (row.heredoc && rep.stdin_offset == kAfterDoc))
            << "standard input read up to " << rep.stdin_offset;
    }

    if (row.file != nullptr) {
        const bool file_ok =
            o.file == row.file_fixture || o.file == row.file_opened || o.file == row.file_text;
        EXPECT_TRUE(file_ok) << row.file << ": " << show(o.file);
    }
}

// How the outcome differs from e, field by field; "" when it is e's.
std::string mismatch(const Outcome &o, const Expect &e)
{
    const Report &rep = o.rep;
    std::string d;
    const auto differ = [&d](bool same, const char *what, const std::string &got,
                             const std::string &want) {
        if (!same)
            d += (d.empty() ? "" : "; ") + std::string(what) + " " + got + ", not " + want;
    };
    const auto num = [](long n) { return std::to_string(n); };
    const auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
    if (e.result)
        differ(rep.result == *e.result, "result", num(rep.result), num(*e.result));
    if (e.status)
        differ(rep.status == *e.status, "status", num(rep.status), num(*e.status));
    if (e.out)
        differ(o.out == *e.out, "stdout", show(o.out), show(*e.out));
    if (e.out_prefix)
        differ(o.out.rfind(*e.out_prefix, 0) == 0, "stdout", show(o.out),
               "one beginning " + show(*e.out_prefix));
    if (e.err)
        differ(o.err == *e.err, "stderr", show(o.err), show(*e.err));
    if (e.a)
        differ(a_of(rep) == *e.a, "A", show(a_of(rep)), show(*e.a));
    if (e.b)
        differ(b_of(rep) == *e.b, "B", show(b_of(rep)), show(*e.b));
    if (e.file)
        differ(o.file == *e.file, "the file", show(o.file), show(*e.file));
    if (e.stdin_offset)
        differ(rep.stdin_offset == *e.stdin_offset, "standard input read up to",
               num(rep.stdin_offset), num(*e.stdin_offset));
    if (e.started)
        differ(rep.started == *e.started, "started", yes(rep.started), yes(*e.started));
    if (e.has_line)
        differ(rep.has_line == *e.has_line, "a line read", yes(rep.has_line), yes(*e.has_line));
    if (e.rest)
        differ(std::string(rep.rest) == *e.rest, "left on standard input", show(rep.rest),
               show(*e.rest));
    if (e.entries)
        differ(rep.entries == *e.entries, "entries", num(rep.entries), num(*e.entries));
    return d;
}

// What the rules of a line have run into: each run's failure must be one a
// rule of its stage gives, and each rule must have applied to some run.
struct Tally {
    long runs = 0;
    long rules = 0;
    long applied = 0; // runs a rule applied to
};

class Rules
{
  public:
    explicit Rules(std::vector<Rule> rules) : rules_(std::move(rules)), runs_(rules_.size(), 0) {}

    // The run failed in stage: the index of the rule whose outcome it gave,
    // or -1 after saying how it differs from each rule of the stage.
    int apply(int stage, const Outcome &o)
    {
        std::string why;
        for (size_t i = 0; i < rules_.size(); i++) {
            if (rules_[i].stage != stage)
                continue;
            const std::string diff = mismatch(o, rules_[i].expect);
            if (diff.empty()) {
                runs_[i]++;
                return static_cast<int>(i);
            }
            why += "\n  not \"" + rules_[i].name + "\": " + diff;
        }
        if (why.empty())
            ADD_FAILURE() << "a failure in the " << alloc::fn_name(stage)
                          << ", which no rule of this line speaks about";
        else
            ADD_FAILURE() << "an outcome that no rule of the " << alloc::fn_name(stage)
                          << " gives:" << why;
        return -1;
    }

    const std::string &name(int i) const
    {
        return rules_[static_cast<size_t>(i)].name;
    }

    // Fails for each rule that applied to no run; shows what each applied to.
    void finish(const std::string &line, Tally *tally) const
    {
        std::string counts;
        for (size_t i = 0; i < rules_.size(); i++) {
            EXPECT_GT(runs_[i], 0)
                << "the rule \"" << rules_[i].name << "\" never applied: no failure in the "
                << alloc::fn_name(rules_[i].stage) << " gave its outcome";
            counts += (i == 0 ? "" : ", ") + rules_[i].name + " " + std::to_string(runs_[i]);
            tally->applied += runs_[i];
        }
        tally->rules += static_cast<long>(rules_.size());
        std::cout << "[ rules    ] " << text::visible(line) << ": "
                  << (counts.empty() ? "(none)" : counts) << "\n";
    }

  private:
    std::vector<Rule> rules_;
    std::vector<long> runs_;
};

// The file as an expected field: left to the invariants for a line that
// writes none.
std::optional<Text> file_of(const Row &row, const Text &state)
{
    if (row.file == nullptr)
        return std::nullopt;
    return state;
}

// How far standard input is read once the line's documents are read, kept
// or dropped.
off_t after_documents(const Row &row)
{
    return row.heredoc ? kAfterDoc : 0;
}

// A line stopped before any command ran: nothing on standard output,
// nothing set, the file as the stages left it.
Expect stopped(const Row &row, int result, int status, const std::string &err, const Text &file,
               off_t offset)
{
    return {.result = result,
            .status = status,
            .out = "",
            .err = err,
            .a = "0",
            .b = Text(),
            .file = file_of(row, file),
            .stdin_offset = offset};
}

// A walk rule as a row gives it (its status and outputs) with the rest
// filled in: the shell goes on, and what did not run changed nothing.
Rule completed(const Row &row, Rule rule)
{
    Expect &e = rule.expect;
    if (!e.result)
        e.result = 0;
    if (!e.a)
        e.a = "0";
    if (!e.b)
        e.b = Text();
    if (!e.file)
        e.file = file_of(row, row.file_opened);
    if (!e.stdin_offset)
        e.stdin_offset = after_documents(row);
    return rule;
}

// The rules of a line: what a failure in each stage it reaches gives.
std::vector<Rule> line_rules(const Row &row)
{
    std::vector<Rule> rules;
    const std::string line = row.line;
    const bool outputs = line.find('>') != std::string::npos;
    const bool inputs = line.find('<') != std::string::npos;
    // The syntax check allocates nothing: a line it refuses meets no failure.
    if (row.refused == Refusal::kSyntax)
        return rules;
    const off_t docs = after_documents(row);
    // Nothing is opened or read yet; the shell ends without a word.
    rules.push_back({"normaliser", alloc::kNormalizer,
                     stopped(row, 1, kStatusBefore, "", row.file_fixture, 0)});
    // A redirection stage without memory says so and rejects the line, as
    // for a missing target; its documents are read and dropped. Only the
    // targets before the failure have been made.
    if (outputs)
        rules.push_back({"output stage", alloc::kOutfile,
                         stopped(row, 0, kRefused, kMallocMsg, row.file_fixture, docs)});
    if (inputs)
        rules.push_back({"input stage", alloc::kInfile,
                         stopped(row, 0, kRefused, kMallocMsg, row.file_opened, docs)});
    if (row.heredoc && row.refused == Refusal::kNone) {
        // A document that cannot be had is said why of, read to its
        // delimiter and dropped, and its command never runs: a line of it
        // lost on the way (the document itself needs no memory: it goes out
        // through a buffer of fixed size, and its delimiter is read in
        // place, uncopied).
        rules.push_back({"a document's line", alloc::kInfile,
                         stopped(row, 0, kFailed, std::string(kMallocMsg) + kDocMsg,
                                 row.file_opened, kAfterDoc)});
    }
    // A rejected line's documents are dropped all the same, to their
    // delimiter: a line that cannot be held is said after the rejection's
    // message. (The drop walks the line and reads each delimiter in place,
    // with nothing to allocate but the lines it reads.)
    if (row.refused == Refusal::kRedirection && row.heredoc)
        rules.push_back(
            {"dropped documents", alloc::kSkipDocs,
             stopped(row, 0, kRefused, std::string(row.err) + kMallocMsg, row.file_text, docs)});
    if (row.refused != Refusal::kNone)
        return rules;
    // The refresh before the list: its message on standard output, and the
    // shell ends.
    if (row.stale_text >= 0) {
        Expect e = stopped(row, 1, kStatusBefore, "", row.file_opened, docs);
        e.out = kStatusMsg;
        rules.push_back({"status text", alloc::kStatusText, e});
    }
    // The list cannot be built: the shell ends, saying so only for an
    // expansion.
    rules.push_back({"command list", alloc::kParseCmds,
                     stopped(row, 1, kStatusBefore, "", row.file_opened, docs)});
    if (line.find('$') != std::string::npos)
        rules.push_back({"expansion", alloc::kParseCmds,
                         stopped(row, 1, kStatusBefore, kMallocMsg, row.file_opened, docs)});
    if (!row.walks)
        return rules;
    // The refresh after the walk: the commands have run, its message comes
    // last, and the shell ends, on a status that is no success.
    rules.push_back({"walk's status text",
                     alloc::kExecutor,
                     {.result = 1,
                      .status = row.status == 0 ? kFailed : row.status,
                      .out = row.out + std::string(kStatusMsg),
                      .err = row.err,
                      .a = row.a,
                      .b = row.b,
                      .file = file_of(row, row.file_text),
                      .stdin_offset = docs}});
    for (const Rule &rule : row.walk_rules)
        rules.push_back(completed(row, rule));
    return rules;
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
    EXPECT_EQ(o.rep.stdin_offset, after_documents(row));
    if (row.file != nullptr) {
        EXPECT_EQ(show(o.file), show(row.file_text)) << row.file;
    }
}

std::string described(const Row &row)
{
    std::string s = std::string("line: ") + row.line;
    if (row.stale_text >= 0)
        s += " (the status text stale)";
    return s;
}

// Runs every k for each row. With sticky, every allocation from the k-th on
// fails, and only the invariants are checked; else each failure must be one
// the line's rules give, and each rule must apply.
void run_shell_rows(const std::vector<Row> &rows, bool sticky, Tally *tally)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(described(row));
        Rules rules(line_rules(row));
        for (long k = 1; k <= kMaxK; k++) {
            const Mode mode = {alloc::Scope::kShell, k, sticky};
            const Outcome o = run(row, mode);
            tally->runs++;
            SCOPED_TRACE("k = " + std::to_string(k) + (sticky ? " and on" : "") + ", failed in " +
                         (o.rep.reached ? show(o.rep.where) : std::string("(none)")));
            check_invariants(row, o, mode);
            if (::testing::Test::HasFatalFailure())
                return;
            if (!o.rep.reached) {
                check_baseline(row, o);
                break;
            }
            if (!sticky && o.rep.where.stage() >= 0)
                rules.apply(o.rep.where.stage(), o);
            ASSERT_LT(k, kMaxK) << "the line never completed";
        }
        if (!sticky)
            rules.finish(described(row), tally);
    }
}

void say(const Tally &tally)
{
    std::cout << "[ alloc    ] " << tally.runs << " runs";
    if (tally.rules > 0)
        std::cout << "; " << tally.rules << " rules, applied to " << tally.applied << " of them";
    std::cout << "\n";
}

void run_shell_table(const std::vector<Row> &rows)
{
    Tally tally;
    run_shell_rows(rows, false, &tally);
    say(tally);
}

std::vector<Rule> joined(std::vector<Rule> a, const std::vector<Rule> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A program that is not run for want of memory: told by the status alone
// (the environment table cannot be made: the line's first program makes it,
// and lends it to the others), or said (the path it was found at cannot be
// copied; the PATH walk itself allocates nothing). The rest of the line runs.
std::vector<Rule> program_lost(const std::string &name, const std::string &out, int status)
{
    return {
        {name + "'s lookup", alloc::kExecutor, {.status = status, .out = out, .err = ""}},
        {name + "'s path", alloc::kExecutor, {.status = status, .out = out, .err = kMallocMsg}}};
}

// A later program of the line, which is lent the first one's table.
std::vector<Rule> later_program_lost(const std::string &name, const std::string &out, int status)
{
    return {
        {name + "'s path", alloc::kExecutor, {.status = status, .out = out, .err = kMallocMsg}}};
}

const std::string &kPipeMsg = msg::kPipe;

std::vector<Row> pipeline_rows()
{
    return {
        {.line = "echo hi | cat",
         .out = "hi\n",
         .err = "",
         .result = 0,
         .status = 0,
         .walk_rules = program_lost("cat", "", kFailed)},
        // Without cat the text never reaches wc, which counts nothing.
        {.line = "echo one two | cat | wc -c",
         .out = "8\n",
         .err = "",
         .result = 0,
         .status = 0,
         .alt_out = {"0\n"},
         .walk_rules =
             joined(program_lost("cat", "0\n", 0), later_program_lost("wc", "", kFailed))},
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
    const std::vector<std::string> doc_msgs = {msg::kDocPrefix + "*"};
    return {
        {.line = "echo hi > out",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "out",
         .file_opened = "",
         .file_text = "hi\n"},
        {.line = "echo hi >> app",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "app",
         .file_fixture = kAppText,
         .file_opened = kAppText,
         .file_text = "old\nhi\n"},
        {.line = "cat < in.txt",
         .out = kInText,
         .err = "",
         .result = 0,
         .status = 0,
         .walk_rules = program_lost("cat", "", kFailed)},
        {.line = "cat << EOF",
         .out = "doc line\n",
         .err = "",
         .result = 0,
         .status = 0,
         .heredoc = true,
         .messages = doc_msgs,
         .walk_rules = program_lost("cat", "", kFailed)},
        // The input goes to the first command, the output to the last.
        {.line = "cat < in.txt | cat > copy",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "copy",
         .file_opened = "",
         .file_text = kInText,
         .walk_rules = joined(program_lost("the first cat", "", 0),
                              later_program_lost("the last cat", "", kFailed))},
        // Only the last target receives the output.
        {.line = "echo a > f1 > f2",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "f2",
         .file_opened = "",
         .file_text = "a\n"},
        {.line = "cat << EOF > out",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "out",
         .file_opened = "",
         .file_text = "doc line\n",
         .heredoc = true,
         .messages = doc_msgs,
         .walk_rules = program_lost("cat", "", kFailed)},
        // The document is read, then replaced by the file.
        {.line = "cat << EOF < in.txt",
         .out = kInText,
         .err = "",
         .result = 0,
         .status = 0,
         .heredoc = true,
         .messages = doc_msgs,
         .walk_rules = program_lost("cat", "", kFailed)},
        // Nothing is left to run: the file is only created, the status stays.
        {.line = "> out",
         .out = "",
         .err = "",
         .result = 0,
         .status = kStatusBefore,
         .file = "out",
         .file_opened = "",
         .file_text = "",
         .walks = false},
        // The middle command has no word and runs nothing.
        {.line = "echo x | > f | cat",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .file = "f",
         .file_opened = "",
         .file_text = "",
         .walk_rules = program_lost("cat", "", kFailed)},
        {.line = "cat < missing",
         .out = "",
         .err = msg::no_such("missing"),
         .result = 0,
         .status = kRefused,
         .refused = Refusal::kRedirection},
        {.line = "echo a >",
         .out = "",
         .err = msg::out_missing(">"),
         .result = 0,
         .status = kRefused,
         .refused = Refusal::kRedirection},
        // The documents of a rejected line are read and dropped: their lines
        // are never commands.
        {.line = "cat << EOF < missing",
         .out = "",
         .err = msg::no_such("missing"),
         .result = 0,
         .status = kRefused,
         .heredoc = true,
         .refused = Refusal::kRedirection,
         .messages = doc_msgs},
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
        // After a line a check rejected, the handler refreshes the text first.
        {.line = "echo $?", .out = "7\n", .err = "", .result = 0, .status = 0, .stale_text = 2},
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
    // An argument whose name cannot be cut out fails without a word; one
    // whose copy, entry or node cannot be had says so, changes nothing, and
    // fails: the variable is not set.
    const Rule name_lost = {
        "export's name", alloc::kExecutor, {.status = kFailed, .out = "", .err = ""}};
    const Rule copy_lost = {
        "export's copy", alloc::kExecutor, {.status = kFailed, .out = "", .err = kMallocMsg}};
    return {
        {.line = "export A=1",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .a = "1",
         .walk_rules = {name_lost, copy_lost}},
        {.line = "export B=2",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .b = "2",
         .walk_rules = {name_lost, copy_lost}},
        {.line = "unset A", .out = "", .err = "", .result = 0, .status = 0, .a = std::nullopt},
        {.line = "cd /tmp", .out = "", .err = "", .result = 0, .status = 0, .cwd = "/tmp"},
        // A relative directory is taken from the working directory.
        {.line = "cd tindle-sub", .out = "", .err = "", .result = 0, .status = 0, .cwd = kSubdir},
        {.line = "exit 3", .out = "", .err = "", .result = 1, .status = 3},
        {.line = "export A",
         .out = "",
         .err = "",
         .result = 0,
         .status = 0,
         .a = "",
         .walk_rules = {copy_lost}},
        {.line = "unset A B", .out = "", .err = "", .result = 0, .status = 0, .a = std::nullopt},
        // A refused exit leaves the shell running; the next command still runs.
        {.line = "exit 1 2 | echo x",
         .out = "x\n",
         .err = msg::kExitTooMany,
         .result = 0,
         .status = 0},
        // A built-in's output reaches the next command.
        {.line = "env | cat",
         .out = "A=0\nHOME=/home/tindle\nPATH=/usr/bin:/bin\nUSER=bob\n",
         .err = "",
         .result = 0,
         .status = 0,
         .walk_rules = program_lost("cat", "", kFailed)},
    };
}

TEST(AllocFailure, Builtins)
{
    run_shell_table(builtin_rows());
}

std::vector<Row> error_rows()
{
    return {
        {.line = "echo hi |",
         .out = "",
         .err = kPipeMsg,
         .result = 1,
         .status = kRefused,
         .refused = Refusal::kSyntax},
        {.line = "nosuch",
         .out = "",
         .err = msg::not_found("nosuch"),
         .result = 0,
         .status = 127,
         // Not found: nothing was allocated for it.
         .walk_rules = {}},
        {.line = "echo hi | nosuch",
         .out = "",
         .err = msg::not_found("nosuch"),
         .result = 0,
         .status = 127,
         // Not found: nothing was allocated for it.
         .walk_rules = {}},
        // A path is not looked up; a missing one gives 127, as a name not
        // found. Its copy cannot be had: nothing runs, status 1.
        {.line = "./nosuch",
         .out = "",
         .err = msg::no_such("./nosuch"),
         .result = 0,
         .status = 127,
         .walk_rules = {{"the path's copy",
                         alloc::kExecutor,
                         {.status = kFailed, .out = "", .err = kMallocMsg}}}},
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
    Tally tally;
    for (const auto &rows :
         {pipeline_rows(), redirection_rows(), expansion_rows(), builtin_rows(), error_rows()}) {
        run_shell_rows(rows, true, &tally);
        if (HasFatalFailure())
            break;
    }
    say(tally);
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
    Tally tally;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        // What is left of standard input, where it can be read back.
        const auto left = [&row](const std::string &text) {
            return row.terminal ? std::nullopt : std::optional<std::string>(text);
        };
        Rules rules({
            // Its message on standard output, and start-up goes on.
            {"status text",
             alloc::kStatusText,
             {.out_prefix = kStatusMsg,
              .err = "",
              .started = true,
              .has_line = true,
              .rest = left(behind_first)}},
            // Released half-way: no shell, no word, nothing read.
            {"environment",
             alloc::kInitEnv,
             {.err = "", .started = false, .has_line = false, .rest = left(whole)}},
            // A string's node: that string is dropped with the message, and
            // the shell starts with the others.
            {"an environment string",
             alloc::kInitEnv,
             {.err = kMallocMsg,
              .started = true,
              .has_line = true,
              .rest = left(behind_first),
              .entries = static_cast<int>(std::size(kEnv)) - 1}},
            // No buffer for the working directory: the loop ends without a
            // word, and nothing is read.
            {"working directory",
             alloc::kUserInput,
             {.err = "", .started = true, .has_line = false, .rest = left(whole)}},
            // The line cannot be held: said, and the loop ends; the line is
            // gone from the input.
            {"the line",
             alloc::kUserInput,
             {.err = kMallocMsg, .started = true, .has_line = false, .rest = left(behind_first)}},
        });
        std::set<std::string> dropped;
        for (long k = 1; k <= kMaxK; k++) {
            const Outcome o = run(row, {alloc::Scope::kShell, k}, start_up);
            const Report &rep = o.rep;
            tally.runs++;
            SCOPED_TRACE("k = " + std::to_string(k) + ", failed in " +
                         (rep.reached ? show(rep.where) : std::string("(none)")));
            ASSERT_TRUE(WIFEXITED(o.wait_status) && WEXITSTATUS(o.wait_status) == 0)
                << "the run crashed or hung: wait status " << o.wait_status;
            ASSERT_EQ(rep.done, 1);
            EXPECT_FALSE(rep.overflow);
            EXPECT_EQ(rep.live, 0u) << "blocks left allocated";
            EXPECT_EQ(as_set(rep.after), as_set(rep.before)) << "descriptors opened or closed";
            if (rep.started) {
                EXPECT_TRUE(rep.env_ok) << "environment list out of shape";
            }
            if (!rep.reached) {
                EXPECT_TRUE(rep.started && rep.has_line);
                EXPECT_EQ(std::string(rep.line), "doc line");
                EXPECT_EQ(o.err, "");
                EXPECT_EQ(show(a_of(rep)), show(std::string("0")));
                if (!row.terminal) {
                    EXPECT_EQ(o.out, "");
                    EXPECT_EQ(std::string(rep.rest), behind_first) << "left on standard input";
                }
                break;
            }
            ASSERT_GE(rep.where.depth, 1) << "a start-up allocation outside its stages";
            const int rule = rules.apply(rep.where.stage(), o);
            if (rule >= 0 && rules.name(rule) == "an environment string")
                dropped.insert(rep.missing);
            ASSERT_LT(k, kMaxK);
        }
        rules.finish(row.line, &tally);
        // Any string of the environment can be the one dropped.
        EXPECT_EQ(dropped, (std::set<std::string>{"A", "HOME", "PATH", "USER"}))
            << "the strings dropped in turn";
    }
    say(tally);
}

// The children the shell makes without a terminal: a program's, which is
// vfork's or fork's until it execs and allocates nothing there (its
// environment table is made before the fork, so that a vfork child never
// touches the shell's heap). A here-document is read by the shell itself.
TEST(AllocFailure, Children)
{
    const std::vector<Row> rows = {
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
    Tally tally;
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("line: ") + row.line);
        // The first failure that any child may meet is its first allocation:
        // none may reach it.
        const Mode mode = {alloc::Scope::kChildren, 1};
        const Outcome o = run(row, mode);
        tally.runs++;
        std::string where;
        for (int i = 0; i < std::min(o.kids.reached, alloc::kMaxChildReports); i++)
            where += " [" + show(o.kids.where[i]) + "]";
        SCOPED_TRACE(where.empty() ? std::string("no child allocated")
                                   : "a child allocated in" + where);
        check_invariants(row, o, mode);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_FALSE(o.rep.reached) << "the shell process itself failed";
        EXPECT_EQ(o.kids.reached, 0) << "a child that execs a program allocated";
        check_baseline(row, o);
    }
    say(tally);
}

} // namespace
