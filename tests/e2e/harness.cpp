#include "harness.h"
#include "child.h"
#include "scratch.h"
#include "visible.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace e2e
{

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using scratch::remove_tree;

std::string make_scratch(const char *name = "tindle-e2e")
{
    return scratch::make(name);
}

std::vector<std::string> environment(const Options &opt, const std::string &dir)
{
    std::vector<std::string> defaults;
    if (!opt.clear_env)
        defaults = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir, "TERM=dumb", "LC_ALL=C"};
    return scratch::environment(std::move(defaults), opt.env);
}

bool write_file(const std::string &path, const std::string &content)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(f);
}

// One writer per FIFO: it opens the FIFO once, writes its content and ends.
std::vector<pid_t> start_fifo_writers(const std::string &dir, const Options &opt)
{
    std::vector<pid_t> writers;
    for (const auto &[rel, content] : opt.fifos) {
        const std::string path = dir + "/" + rel;
        if (mkfifo(path.c_str(), 0644) != 0) {
            ADD_FAILURE() << "e2e harness: mkfifo " << rel << ": " << std::strerror(errno);
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(path.c_str(), O_WRONLY);
            std::size_t done = 0;
            while (fd >= 0 && done < content.size()) {
                const ssize_t w = write(fd, content.data() + done, content.size() - done);
                if (w <= 0)
                    _exit(1);
                done += static_cast<std::size_t>(w);
            }
            _exit(fd >= 0 ? 0 : 1);
        }
        if (pid > 0)
            writers.push_back(pid);
    }
    return writers;
}

void stop_fifo_writers(const std::vector<pid_t> &writers)
{
    for (const pid_t pid : writers) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void fail_run(Run &run, const std::string &why)
{
    ADD_FAILURE() << "e2e harness: " << why << ": " << std::strerror(errno);
    run.r.status = -1;
}

void close_fd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Memcheck mode: TINDLE_E2E_VALGRIND=1 in the test's own environment.
constexpr int kValgrindFound = 87; // valgrind's status when it found a fault
constexpr long long kValgrindSlowdown = 10;

bool under_valgrind()
{
    const char *v = std::getenv("TINDLE_E2E_VALGRIND");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

bool is_shell(const std::string &binary)
{
#ifdef TINDLE_VARIANT_BIN
    if (binary == TINDLE_VARIANT_BIN)
        return true;
#endif
    return binary == TINDLE_BIN;
}

// Debian's valgrind is a script that adds variables to the environment the shell would
// see; the program beside it is valgrind itself.
std::string valgrind_path()
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string found = (dir.empty() ? "." : dir) + "/valgrind";
        if (access(found.c_str(), X_OK) != 0)
            continue;
        if (access((found + ".bin").c_str(), X_OK) == 0)
            return found + ".bin";
        return found;
    }
    return "";
}

std::vector<std::string> valgrind_argv(const std::string &valgrind, const std::string &log_dir,
                                       const std::string &binary)
{
    return {valgrind,
            "--tool=memcheck",
            "--leak-check=full",
            "--show-leak-kinds=definite,indirect",
            "--errors-for-leak-kinds=definite,indirect",
            "--track-fds=yes",
            "--child-silent-after-fork=yes",
            "--error-exitcode=" + std::to_string(kValgrindFound),
            "--log-file=" + log_dir + "/memcheck.log",
            binary};
}

std::string read_log(const std::string &log_dir)
{
    std::ifstream f(log_dir + "/memcheck.log", std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The number (digits and commas) right after the first `key` in `text` from `from` on; "" when
// there is none. `at` is where the search stopped.
std::string number_after(const std::string &text, const std::string &key, std::size_t from,
                         std::size_t *at)
{
    std::size_t i = text.find(key, from);
    *at = i;
    if (i == std::string::npos)
        return "";
    i += key.size();
    std::size_t j = i;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ','))
        j++;
    *at = j;
    return text.substr(i, j - i);
}

// What memcheck's log says is wrong: errors, blocks definitely or indirectly lost, descriptors
// other than 0, 1 and 2 open at exit ("" when nothing is).
std::string memcheck_faults(const std::string &log)
{
    std::string faults;
    std::size_t at = 0;
    const std::string errors = number_after(log, "ERROR SUMMARY: ", 0, &at);
    if (errors.empty())
        faults += " no error summary (valgrind did not finish);";
    else if (errors != "0")
        faults += " " + errors + " errors;";
    for (const char *kind : {"definitely", "indirectly"}) {
        for (std::size_t from = 0;; from = at) {
            const std::string bytes = number_after(log, std::string(kind) + " lost: ", from, &at);
            if (at == std::string::npos)
                break;
            if (bytes != "0")
                faults += " " + bytes + " bytes " + kind + " lost;";
        }
    }
    // "Open file descriptor 3: /path", "Open AF_UNIX socket 4: ...", one per line.
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(" Open ") == std::string::npos)
            continue;
        std::string fd = number_after(line, "file descriptor ", 0, &at);
        if (fd.empty())
            fd = number_after(line, "socket ", 0, &at);
        if (!fd.empty() && std::stoi(fd) > 2)
            faults += " descriptor " + fd + " open at exit;";
    }
    return faults;
}

} // namespace

Run::~Run()
{
    if (!dir.empty())
        remove_tree(dir);
}

std::string Run::read(const std::string &rel) const
{
    std::ifstream f(dir + "/" + rel, std::ios::binary);
    if (!f) {
        ADD_FAILURE() << "cannot read " << rel << " in the scratch directory " << dir;
        return "";
    }
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Run::exists(const std::string &rel) const
{
    struct stat st;
    return lstat((dir + "/" + rel).c_str(), &st) == 0;
}

namespace
{

// What a run holds while the shell runs: its descriptors, its processes and the memcheck log
// directory. Whatever is still held when it goes goes with it, on every way out of run().
struct Held {
    int in_read = -1, in_write = -1, out = -1, err = -1;
    int out_child = -1, err_child = -1; // the ends the shell writes, closed once it has them
    pid_t pid = -1;                     // the shell, until reaped
    std::vector<pid_t> writers;         // of the FIFOs
    std::string log_dir;                // memcheck's, when under valgrind
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held()
    {
        for (int *fd : {&in_read, &in_write, &out, &err, &out_child, &err_child})
            close_fd(*fd);
        if (pid > 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        stop_fifo_writers(writers);
        if (!log_dir.empty())
            remove_tree(log_dir);
    }
};

// The argument and environment vectors of one start, made before fork.
struct Start {
    std::vector<std::string> args, env;
    std::string path; // what is executed; args[0] may be another name
    long long timeout_ms = 0;
};

// The scratch directory, its files, the standard input and the output pipes. False (after a
// test failure) when one cannot be had.
bool prepare(Run &run, const std::string &script, const Options &opt, Held &held)
{
    run.dir = make_scratch();
    if (run.dir.empty()) {
        fail_run(run, "mkdtemp");
        return false;
    }
    for (const auto &[rel, content] : opt.files) {
        if (rel.empty() || rel[0] == '/' || !write_file(run.dir + "/" + rel, content)) {
            ADD_FAILURE() << "e2e harness: cannot make the file " << rel;
            return false;
        }
    }
    // Standard input: a regular file unlinked at once, so the scratch directory shows only
    // what the case made; or a pipe fed by feed_and_collect.
    if (opt.stdin_pipe) {
        int p[2];
        if (opt.seqpacket ? socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, p) != 0
                          : pipe2(p, O_CLOEXEC | (opt.packets ? O_DIRECT : 0)) != 0) {
            fail_run(run, opt.seqpacket ? "socketpair" : "pipe2");
            return false;
        }
        held.in_read = p[0];
        held.in_write = p[1];
        fcntl(held.in_write, F_SETFL, O_NONBLOCK);
    } else {
        const std::string path = run.dir + "/.e2e-stdin";
        if (!write_file(path, script)) {
            fail_run(run, "stdin file");
            return false;
        }
        held.in_read = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        unlink(path.c_str());
        if (held.in_read < 0) {
            fail_run(run, "open stdin file");
            return false;
        }
    }
    int out_p[2], err_p[2];
    if (pipe2(out_p, O_CLOEXEC) != 0) {
        fail_run(run, "pipe2");
        return false;
    }
    held.out = out_p[0];
    held.out_child = out_p[1];
    if (pipe2(err_p, O_CLOEXEC) != 0) {
        fail_run(run, "pipe2");
        return false;
    }
    held.err = err_p[0];
    held.err_child = err_p[1];
    return true;
}

// What to execute: the shell, or valgrind with the shell. Under memcheck the log goes to a
// directory of its own, so that the shell's outputs and its scratch directory hold only what
// the case made. The preloaded library takes away what valgrind adds to the shell's start, so
// the shell sees the case's environment and descriptors (a case cannot set LD_PRELOAD itself
// there).
bool plan(const Run &run, const Options &opt, Start &start, Held &held)
{
    const std::string binary = opt.binary.empty() ? TINDLE_BIN : opt.binary;
    start.env = environment(opt, run.dir);
    start.args = {binary};
    start.timeout_ms = opt.timeout_ms;
    if (under_valgrind() && is_shell(binary)) {
        const std::string valgrind = valgrind_path();
        held.log_dir = make_scratch("tindle-memcheck");
        if (valgrind.empty() || held.log_dir.empty()) {
            ADD_FAILURE() << "e2e harness: TINDLE_E2E_VALGRIND=1 but "
                          << (valgrind.empty() ? "no valgrind on PATH" : "no log directory");
            return false;
        }
        start.args = valgrind_argv(valgrind, held.log_dir, binary);
        start.env.push_back("LD_PRELOAD=" TINDLE_E2E_UNPRELOAD);
        start.timeout_ms *= kValgrindSlowdown;
    }
    start.args.insert(start.args.end(), opt.args.begin(), opt.args.end());
    start.path = start.args[0];
    if (held.log_dir.empty() && !opt.argv0.empty())
        start.args[0] = opt.argv0;
    return true;
}

std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> v;
    for (auto &s : strings)
        v.push_back(s.data());
    v.push_back(nullptr);
    return v;
}

// Forks the shell with the prepared descriptors on 0, 1 and 2, after the FIFOs' writers.
bool launch(Run &run, const Options &opt, Start &start, Held &held)
{
    std::vector<char *> argv = pointers(start.args), envp = pointers(start.env);
    held.writers = start_fifo_writers(run.dir, opt);
    child::Setup setup;
    setup.dir = run.dir.c_str();
    setup.path = start.path.c_str();
    setup.argv = argv.data();
    setup.envp = envp.data();
    setup.in = held.in_read;
    setup.out = held.out_child;
    setup.err = held.err_child;
    setup.new_session = true;
    setup.ignored = &opt.ignored;
    setup.limits = &opt.limits;
    setup.closed = &opt.closed;
    setup.who = "e2e harness";
    held.pid = fork();
    if (held.pid == 0)
        child::exec_child(setup);
    close_fd(held.in_read);
    close_fd(held.out_child);
    close_fd(held.err_child);
    if (held.pid < 0) {
        fail_run(run, "fork");
        return false;
    }
    run.pid = held.pid;
    fcntl(held.out, F_SETFL, O_NONBLOCK);
    fcntl(held.err, F_SETFL, O_NONBLOCK);
    return true;
}

// Feeds the script (when on a pipe) and reads both outputs together, so that neither pipe can
// fill up and stall the shell, until both end or the deadline passes. They end only when every
// process holding them has ended, a leaked descriptor included.
void feed_and_collect(Run &run, const std::string &script, const Options &opt, Held &held,
                      Clock::time_point deadline)
{
    std::size_t fed = 0;
    std::size_t pause_at = std::string::npos;
    std::size_t chunk = 0;
    if (!opt.pause_after.empty() && script.find(opt.pause_after) != std::string::npos)
        pause_at = script.find(opt.pause_after) + opt.pause_after.size();
    if (held.in_write >= 0 && script.empty())
        close_fd(held.in_write);
    while (held.out >= 0 || held.err >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            run.r.timed_out = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        int *slot[3];
        for (int *fd : {&held.out, &held.err, &held.in_write}) {
            if (*fd < 0)
                continue;
            fds[n].fd = *fd;
            fds[n].events = (fd == &held.in_write) ? POLLOUT : POLLIN;
            fds[n].revents = 0;
            slot[n] = fd;
            n++;
        }
        const int timeout = static_cast<int>(std::min<long long>(left.count(), 100));
        if (poll(fds, n, timeout) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; i++) {
            if (fds[i].revents == 0)
                continue;
            if (slot[i] == &held.in_write) {
                std::size_t end =
                    pause_at != std::string::npos && fed < pause_at ? pause_at : script.size();
                if (!opt.chunks.empty()) {
                    end = std::min(end, fed + opt.chunks[chunk++ % opt.chunks.size()]);
                    if (opt.chunk_pause_ms > 0)
                        usleep(static_cast<useconds_t>(opt.chunk_pause_ms) * 1000);
                }
                const ssize_t w = write(held.in_write, script.data() + fed, end - fed);
                if (w > 0)
                    fed += static_cast<std::size_t>(w);
                if (fed == pause_at) {
                    pause_at = std::string::npos;
                    if (opt.at_pause)
                        opt.at_pause(held.pid);
                }
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || fed == script.size())
                    close_fd(held.in_write);
                continue;
            }
            char buf[65536];
            const ssize_t got = ::read(*slot[i], buf, sizeof buf);
            if (got > 0)
                (slot[i] == &held.out ? run.r.out : run.r.err).append(buf, buf + got);
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                close_fd(*slot[i]);
        }
    }
    close_fd(held.in_write);
}

// Waits for the shell until the deadline, then kills its process group. Its status, when it
// could be reaped.
void reap(Run &run, Held &held, Clock::time_point deadline)
{
    int ws = 0;
    while (!run.r.timed_out) {
        const pid_t w = waitpid(held.pid, &ws, WNOHANG);
        if (w == held.pid) {
            held.pid = -1;
            run.r.status = child::decode_status(ws);
            return;
        }
        if (w < 0) {
            fail_run(run, "waitpid");
            return;
        }
        if (Clock::now() >= deadline)
            run.r.timed_out = true;
        else
            usleep(2000);
    }
    kill(-held.pid, SIGKILL);
    kill(held.pid, SIGKILL);
    if (waitpid(held.pid, &ws, 0) == held.pid)
        run.r.status = child::decode_status(ws);
    held.pid = -1;
}

// Under memcheck: the faults its log shows fail the test. A run killed by the timeout
// (already a failure) leaves no summary.
void check_memory(const Run &run, const Held &held)
{
    if (held.log_dir.empty() || run.r.timed_out || run.r.status < 0)
        return;
    const std::string log = read_log(held.log_dir);
    const std::string faults = memcheck_faults(log);
    if (!faults.empty())
        ADD_FAILURE() << "valgrind:" << faults << " its log:\n" << log;
}

} // namespace

std::unique_ptr<Run> run(const std::string &script, const Options &opt)
{
    auto run = std::make_unique<Run>();
    run->r = Result{"", "", -1, false};
    // A write to a shell that has stopped reading must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    Held held;
    Start start;
    if (prepare(*run, script, opt, held) && plan(*run, opt, start, held) &&
        launch(*run, opt, start, held)) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(start.timeout_ms);
        feed_and_collect(*run, script, opt, held, deadline);
        reap(*run, held, deadline);
        check_memory(*run, held);
    }
    return run;
}

namespace
{

std::string with_marks(std::string s, const Run &run)
{
    const std::string &dir = run.dir;
    const std::string parent = dir.substr(0, dir.rfind('/'));
    for (const auto &[mark, with] : {std::pair{"@D", dir}, std::pair{"@P", parent},
                                     std::pair{"@$", std::to_string(run.pid)}}) {
        for (std::size_t at = s.find(mark); at != std::string::npos;
             at = s.find(mark, at + with.size()))
            s.replace(at, 2, with);
    }
    return s;
}

// Scripts longer than this are left out of the failure message.
constexpr std::size_t kShownScript = 400;

} // namespace

Options options_of(const Case &c)
{
    Options opt = c.opt;
    opt.env.insert(opt.env.end(), c.env.begin(), c.env.end());
    opt.files.insert(c.before.begin(), c.before.end());
    return opt;
}

std::vector<std::string> mismatches(const Case &c, const Run &run,
                                    const std::set<std::string> &noted)
{
    constexpr std::size_t kShown = 70;
    auto shown = [](const std::string &s) {
        const std::string v = visible(s);
        return "\"" + (v.size() <= kShown ? v : v.substr(0, kShown) + "...") + "\"";
    };
    auto expected = [&](const std::string &s) { return c.dir_marks ? with_marks(s, run) : s; };
    auto said = [&](const std::string &field) {
        return noted.count(field) != 0 ? ", noted " : ", expected ";
    };
    std::vector<std::string> how;
    if (run.r.timed_out)
        how.push_back("timeout: the shell did not end in time");
    for (const auto &[field, got, want] : {std::tuple{"stdout", run.r.out, expected(c.out)},
                                           std::tuple{"stderr", run.r.err, expected(c.err)}}) {
        if (got != want)
            how.push_back(std::string(field) + ": got " + shown(got) + said(field) + shown(want));
    }
    if (run.r.status != c.status)
        how.push_back("status: got " + std::to_string(run.r.status) + said("status") +
                      std::to_string(c.status));
    for (const auto &[rel, content] : c.after) {
        const std::string field = "after " + rel;
        if (!run.exists(rel))
            how.push_back(field + ": missing" + (noted.count(field) != 0 ? ", noted as made" : ""));
        else if (const std::string got = run.read(rel); got != expected(content))
            how.push_back(field + ": got " + shown(got) + said(field) + shown(expected(content)));
    }
    for (const auto &rel : c.absent)
        if (run.exists(rel))
            how.push_back("absent " + rel + ": was made" +
                          (noted.count("absent " + rel) != 0 ? ", noted as absent" : ""));
    return how;
}

void check(const Case &c, const std::string &binary)
{
    SCOPED_TRACE("case \"" + c.name + "\"" + (c.opt.stdin_pipe ? ", piped" : "") +
                 (c.script.size() > kShownScript ? std::string()
                                                 : ", script \"" + visible(c.script) + "\""));
    Options opt = options_of(c);
    if (!binary.empty())
        opt.binary = binary;
    const auto run = e2e::run(c.script, opt);
    auto expected = [&](const std::string &s) { return c.dir_marks ? with_marks(s, *run) : s; };
    EXPECT_FALSE(run->r.timed_out) << "the shell did not end in time";
    EXPECT_TRUE(same_bytes(run->r.out, expected(c.out))) << "stdout";
    EXPECT_TRUE(same_bytes(run->r.err, expected(c.err))) << "stderr";
    EXPECT_EQ(run->r.status, c.status) << "exit status";
    for (const auto &[rel, content] : c.after) {
        if (!run->exists(rel)) {
            ADD_FAILURE() << "expected file " << rel << " is missing";
            continue;
        }
        EXPECT_TRUE(same_bytes(run->read(rel), expected(content))) << "contents of " << rel;
    }
    for (const auto &rel : c.absent)
        EXPECT_FALSE(run->exists(rel)) << rel << " was made";
}

void check_all(const std::vector<Case> &cases, const std::string &binary)
{
    for (const auto &c : cases)
        check(c, binary);
}

std::vector<Case> on_file_and_pipe(std::vector<Case> rows)
{
    std::vector<Case> both;
    for (const bool pipe : {false, true}) {
        for (Case row : rows) {
            row.opt.stdin_pipe = pipe;
            both.push_back(std::move(row));
        }
    }
    return both;
}

std::vector<Case> started_with(const std::vector<std::string> &env, std::vector<Case> rows)
{
    for (Case &row : rows) {
        row.opt.clear_env = true;
        row.opt.env = env;
    }
    return rows;
}

std::vector<Case> naming_the_dir(std::vector<Case> rows)
{
    for (Case &row : rows)
        row.dir_marks = true;
    return rows;
}

testing::AssertionResult same_bytes(const std::string &got, const std::string &want)
{
    if (got == want)
        return testing::AssertionSuccess();
    constexpr std::size_t kWhole = 200;
    if (got.size() <= kWhole && want.size() <= kWhole)
        return testing::AssertionFailure()
               << "got \"" << visible(got) << "\", expected \"" << visible(want) << "\"";
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    const std::size_t from = i < 20 ? 0 : i - 20;
    return testing::AssertionFailure()
           << got.size() << " bytes, expected " << want.size() << "; first difference at " << i
           << ": got \"" << visible(got.substr(std::min(from, got.size()), 60)) << "\", expected \""
           << visible(want.substr(std::min(from, want.size()), 60)) << "\"";
}

std::string repeat(const std::string &s, std::size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; i++)
        r += s;
    return r;
}

std::string visible(const std::string &s)
{
    return text::visible(s);
}

} // namespace e2e
