// Cost of the line stages on lines of 1 KiB to 1 MiB. Bytes per second are
// reported, so a stage that is linear in the line's length shows the same
// rate at every length. Then the environment list's lookups and insertions
// at 100 to 100,000 variables, per operation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "cmds.h"
#include "env.h"
#include "line.h"
#include "reader.h"
#include "redir.h"
#include "shell.h"

namespace
{

// A line as typed: quoted and unquoted words, operators with and without
// blanks around them, '$' references. It passes the syntax check.
const char *const kTyped[] = {
    "echo", "'a b'",     "c",   "\"d e\"", "$HOME", "fgh|wc", "-l",       ">out",  "'i | j'", "k",
    "<in",  "\"l > m\"", "n$?", "|",       "cat",   ">>log",  "'o'\"p\"", "<<EOF", "q",
};

// What the command list is built from: a normalised line whose redirections
// have been cut out.
const char *const kPiped[] = {
    "echo", "'a b'",   "c", "\"d e $HOME\"", "$HOME", "fgh", "|",        "wc",
    "-l",   "'i | j'", "k", "\"l > m\"",     "n$?",   "|",   "'o'\"p\"", "q",
};

// One word: quotes and references glued together, no blank outside quotes.
const char *const kWord[] = {
    "ab", "\"c d $HOME\"", "'e $f'", "$HOME", "$?", "g",
};

// Pieces joined by sep, cycling, up to exactly n bytes; a run of 'x' ends
// it so that no quote or operator is cut in two.
template <size_t N> std::string build(const char *const (&pieces)[N], const char *sep, size_t n)
{
    const std::string separator = sep;
    std::string line = pieces[0];
    for (size_t i = 1;; i++) {
        const std::string piece = pieces[i % N];
        if (line.size() + separator.size() + piece.size() + 2 > n)
            break;
        line += separator + piece;
    }
    line += separator;
    line.append(n - line.size(), 'x');
    return line;
}

struct Shell {
    t_data data;

    Shell()
    {
        static char home[] = "HOME=/home/bench";
        static char path[] = "PATH=/usr/local/bin:/usr/bin:/bin";
        static char user[] = "USER=bench";
        static char lang[] = "LC_ALL=C";
        char *env[] = {home, path, user, lang, nullptr};
        data.env = init_env(env);
        data.exit_code = 0;
        data.exit_code_str = nullptr;
        ox_gen_exit_code_var(&data);
    }
    ~Shell()
    {
        ox_lstclear(data.env, env_del);
        free(data.env);
        free(data.exit_code_str);
    }
};

size_t length_of(const benchmark::State &state)
{
    return static_cast<size_t>(state.range(0));
}

void bytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(length_of(state)));
}

void BM_read_line(benchmark::State &state)
{
    const std::string text = build(kTyped, " ", length_of(state)) + "\n";
    const int fd = memfd_create("line", MFD_CLOEXEC);
    if (fd == -1 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        state.SkipWithError("memfd");
        return;
    }
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        char *line = ox_read_line(fd);
        benchmark::DoNotOptimize(line);
        free(line);
    }
    close(fd);
    bytes(state);
}

void BM_syntatic_verif(benchmark::State &state)
{
    Shell shell;
    const std::string line = build(kTyped, " ", length_of(state));
    if (ox_syntatic_verif(&shell.data, line.c_str()) != 0) {
        state.SkipWithError("line rejected");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ox_syntatic_verif(&shell.data, line.c_str()));
    bytes(state);
}

void BM_normalizer(benchmark::State &state)
{
    const std::string line = build(kTyped, " ", length_of(state));
    for (auto _ : state) {
        char *clean = ox_normalizer(line.c_str());
        benchmark::DoNotOptimize(clean);
        free(clean);
    }
    bytes(state);
}

void BM_split_quoted(benchmark::State &state)
{
    char *clean = ox_normalizer(build(kTyped, " ", length_of(state)).c_str());
    for (auto _ : state) {
        char **tab = ox_split_quoted(clean, ' ');
        benchmark::DoNotOptimize(tab);
        ox_freer_tab(tab);
    }
    free(clean);
    bytes(state);
}

// Groups nested N levels deep, as "((...(echo a)...)) > f": the stage blanks
// the parentheses in place, so each pass works on a fresh copy of the line
// (its copying is part of the figure, into a buffer made once). Items are
// levels.
void BM_group_open(benchmark::State &state)
{
    const size_t levels = length_of(state);
    const std::string line =
        std::string(levels, '(') + "echo a" + std::string(levels, ')') + " > f";
    std::vector<char> copy(line.size() + 1);
    for (auto _ : state) {
        ox_memcpy(copy.data(), line.c_str(), line.size() + 1);
        if (ox_group_open(copy.data()) != kGroup) {
            state.SkipWithError("no group");
            return;
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(levels));
}

// The stage edits its line in place, so each pass works on a fresh copy;
// the copy is part of the figure.
void BM_outfile(benchmark::State &state)
{
    Shell shell;
    const std::string line = build(kPiped, " ", length_of(state) - 12) + " > /dev/null";
    for (auto _ : state) {
        std::string copy = line;
        const int fd = ox_outfile(&shell.data, copy.data());
        if (fd > 2)
            close(fd);
        benchmark::DoNotOptimize(copy.data());
    }
    bytes(state);
}

void BM_infile(benchmark::State &state)
{
    Shell shell;
    const std::string line = build(kPiped, " ", length_of(state) - 12) + " < /dev/null";
    for (auto _ : state) {
        std::string copy = line;
        const int fd = ox_infile(&shell.data, copy.data());
        if (fd > 2)
            close(fd);
        benchmark::DoNotOptimize(copy.data());
    }
    bytes(state);
}

void BM_env_filler(benchmark::State &state)
{
    Shell shell;
    const std::string word = build(kWord, "", length_of(state));
    for (auto _ : state) {
        char *filled = ox_env_filler(&shell.data, word.c_str());
        benchmark::DoNotOptimize(filled);
        free(filled);
    }
    bytes(state);
}

void BM_parse_cmds(benchmark::State &state)
{
    Shell shell;
    const std::string line = build(kPiped, " ", length_of(state));
    for (auto _ : state) {
        t_list **cmds = ox_parse_cmds(&shell.data, line.c_str(), 0, 1);
        if (cmds == nullptr) {
            state.SkipWithError("no command list");
            break;
        }
        ox_lstclear(cmds, ox_cmddel);
        free(cmds);
    }
    bytes(state);
}

// A list of n variables V0=value0 ... as the process environment hands
// them, built once for each n and kept: the walk it replaced took minutes to
// build 100,000.
struct BigEnv {
    t_list **head = nullptr;
    std::vector<std::string> keys; // every key, shuffled

    explicit BigEnv(size_t n)
    {
        std::vector<std::string> strings;
        for (size_t i = 0; i < n; i++) {
            const std::string number = std::to_string(i);
            keys.push_back(std::string("V").append(number));
            strings.push_back(keys.back() + "=value" + number);
        }
        std::vector<char *> table;
        for (std::string &s : strings)
            table.push_back(s.data());
        table.push_back(nullptr);
        head = init_env(table.data());
        std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    }
    ~BigEnv()
    {
        ox_lstclear(head, env_del);
        free(head);
    }
    BigEnv(const BigEnv &) = delete;
    BigEnv &operator=(const BigEnv &) = delete;
};

BigEnv &big_env(const benchmark::State &state)
{
    static std::map<size_t, std::unique_ptr<BigEnv>> made;
    std::unique_ptr<BigEnv> &env = made[length_of(state)];
    if (!env)
        env = std::make_unique<BigEnv>(length_of(state));
    return *env;
}

// $NAME, PATH, HOME: a key that is there, a different one each time.
void BM_env_lookup(benchmark::State &state)
{
    BigEnv &env = big_env(state);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_value_by_key(env.keys[i].c_str(), env.head));
        i = i + 1 == env.keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// export of a name that is there: the value is replaced.
void BM_env_set(benchmark::State &state)
{
    BigEnv &env = big_env(state);
    size_t i = 0;
    for (auto _ : state) {
        create_value_by_key_dup(env.keys[i].c_str(), "other", env.head);
        i = i + 1 == env.keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// export of a new name, then unset of it, so that the list keeps its size:
// one insertion and one deletion per iteration, at places spread over the
// list.
void BM_env_insert_unset(benchmark::State &state)
{
    BigEnv &env = big_env(state);
    std::vector<std::string> fresh;
    for (const std::string &key : env.keys)
        fresh.push_back(key + "_");
    size_t i = 0;
    for (auto _ : state) {
        create_value_by_key_dup(fresh[i].c_str(), "new", env.head);
        delete_by_key(fresh[i].c_str(), env.head);
        i = i + 1 == fresh.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void levels(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

void variables(benchmark::internal::Benchmark *b)
{
    b->Arg(100)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);
}

void lengths(benchmark::internal::Benchmark *b)
{
    b->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_read_line)->Name("ox_read_line")->Apply(lengths);
BENCHMARK(BM_syntatic_verif)->Name("ox_syntatic_verif")->Apply(lengths);
BENCHMARK(BM_normalizer)->Name("ox_normalizer")->Apply(lengths);
BENCHMARK(BM_split_quoted)->Name("ox_split_quoted")->Apply(lengths);
BENCHMARK(BM_outfile)->Name("ox_outfile")->Apply(lengths);
BENCHMARK(BM_infile)->Name("ox_infile")->Apply(lengths);
BENCHMARK(BM_env_filler)->Name("ox_env_filler")->Apply(lengths);
BENCHMARK(BM_parse_cmds)->Name("ox_parse_cmds")->Apply(lengths);
BENCHMARK(BM_group_open)->Name("ox_group_open")->Apply(levels);
BENCHMARK(BM_env_lookup)->Name("env_lookup")->Apply(variables);
BENCHMARK(BM_env_set)->Name("env_set")->Apply(variables);
BENCHMARK(BM_env_insert_unset)->Name("env_insert_unset")->Apply(variables);

BENCHMARK_MAIN();
