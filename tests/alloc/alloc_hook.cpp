#include "alloc_hook.h"

#include <unistd.h>

#include "tindle.h"

extern "C" void *__real_malloc(size_t size);
extern "C" void __real_free(void *ptr);

namespace alloc
{
namespace
{

constexpr size_t kMaxLive = 8192;

struct StackEntry {
    int fn;
    long count_at_entry;
    int calls[kFnCount]; // calls made from here, per routine
};

// Plain static state: the hooks run before main and inside forked children,
// and must never allocate themselves.
struct State {
    bool tracking;
    pid_t tracker;
    void *live[kMaxLive];
    size_t nlive;
    bool overflow;

    bool armed;
    Scope scope;
    pid_t owner;    // the process that armed the hook
    pid_t counting; // the process whose allocations count is counting
    long count;
    long fail_at;
    bool sticky;
    bool reached;
    Where where;
    ChildReport *shared;

    int depth;
    int root_calls[kFnCount];
    StackEntry stack[kMaxDepth];
};

State g;

bool counts_here(pid_t me)
{
    if (!g.armed)
        return false;
    if (g.scope == Scope::kShell)
        return me == g.owner;
    return me != g.owner;
}

// A child inherits the stack of its parent: its own count starts at 0, so
// every inherited frame is taken as entered at 0.
void enter_process(pid_t me)
{
    if (g.counting == me)
        return;
    g.counting = me;
    g.count = 0;
    for (int i = 0; i < g.depth && i < kMaxDepth; i++)
        g.stack[i].count_at_entry = 0;
}

void snapshot(Where *out)
{
    out->depth = g.depth < kMaxDepth ? g.depth : kMaxDepth;
    for (int i = 0; i < out->depth; i++) {
        const StackEntry &e = g.stack[i];
        const int *calls = i == 0 ? g.root_calls : g.stack[i - 1].calls;
        out->frames[i].fn = e.fn;
        out->frames[i].ordinal = calls[e.fn] - 1;
        out->frames[i].offset = g.count - 1 - e.count_at_entry;
        out->frames[i].first = out->frames[i].offset == 0;
    }
}

// True when this allocation is the one to fail.
bool fail_now(pid_t me)
{
    if (!counts_here(me))
        return false;
    enter_process(me);
    ++g.count;
    if (g.sticky && g.count > g.fail_at)
        return true;
    if (g.count != g.fail_at)
        return false;
    if (g.scope == Scope::kShell) {
        g.reached = true;
        snapshot(&g.where);
    } else if (g.shared != nullptr) {
        const int slot = __atomic_fetch_add(&g.shared->reached, 1, __ATOMIC_SEQ_CST);
        if (slot < kMaxChildReports)
            snapshot(&g.shared->where[slot]);
    }
    return true;
}

void track(void *ptr)
{
    if (g.nlive == kMaxLive) {
        g.overflow = true;
        return;
    }
    g.live[g.nlive++] = ptr;
}

void untrack(void *ptr)
{
    for (size_t i = g.nlive; i > 0; i--) {
        if (g.live[i - 1] == ptr) {
            g.live[i - 1] = g.live[--g.nlive];
            return;
        }
    }
}

// Frame of one recorded routine for the length of its call.
class Scope_guard
{
  public:
    explicit Scope_guard(int fn) : active_(g.armed)
    {
        if (!active_)
            return;
        if (g.depth < kMaxDepth) {
            int *calls = g.depth == 0 ? g.root_calls : g.stack[g.depth - 1].calls;
            calls[fn]++;
            StackEntry &e = g.stack[g.depth];
            e.fn = fn;
            e.count_at_entry = g.count;
            for (int &c : e.calls)
                c = 0;
        }
        g.depth++;
    }
    ~Scope_guard()
    {
        if (active_ && g.depth > 0)
            g.depth--;
    }
    Scope_guard(const Scope_guard &) = delete;
    Scope_guard &operator=(const Scope_guard &) = delete;

  private:
    bool active_;
};

const char *const kNames[kFnCount] = {
    "syntax check", "normaliser", "output stage", "input stage", "status text",  "command list",
    "cmd filler",   "expansion",  "executor",     "export",      "env dup",      "env create",
    "get_pwd",      "env table",  "here-doc",     "line reader", "quoted split", "split",
    "strjoin",      "init_env",   "user input",
};

} // namespace

const char *fn_name(int fn)
{
    return fn >= 0 && fn < kFnCount ? kNames[fn] : "?";
}

bool Where::has(int fn) const
{
    return find(fn) != nullptr;
}

const Frame *Where::find(int fn) const
{
    for (int i = depth; i > 0; i--)
        if (frames[i - 1].fn == fn)
            return &frames[i - 1];
    return nullptr;
}

void start_tracking()
{
    g.nlive = 0;
    g.overflow = false;
    g.tracker = getpid();
    g.tracking = true;
}

void stop_tracking()
{
    g.tracking = false;
}

size_t live_blocks()
{
    return g.nlive;
}

bool table_overflowed()
{
    return g.overflow;
}

void arm(Scope scope, long fail_at, ChildReport *shared, bool sticky)
{
    g.sticky = sticky;
    g.scope = scope;
    g.owner = getpid();
    g.counting = scope == Scope::kShell ? g.owner : 0;
    g.count = 0;
    g.fail_at = fail_at;
    g.reached = false;
    g.where = Where{};
    g.shared = shared;
    g.depth = 0;
    for (int &c : g.root_calls)
        c = 0;
    g.armed = true;
}

void disarm()
{
    g.armed = false;
}

bool reached()
{
    return g.reached;
}

const Where &where()
{
    return g.where;
}

} // namespace alloc

using alloc::g;

extern "C" void *__wrap_malloc(size_t size)
{
    if (!g.armed && !g.tracking)
        return __real_malloc(size);
    const pid_t me = getpid();
    if (alloc::fail_now(me))
        return nullptr;
    void *ptr = __real_malloc(size);
    if (ptr != nullptr && g.tracking && me == g.tracker)
        alloc::track(ptr);
    return ptr;
}

extern "C" void __wrap_free(void *ptr)
{
    if (ptr != nullptr && g.tracking && getpid() == g.tracker)
        alloc::untrack(ptr);
    __real_free(ptr);
}

// The recorded routines. Their names are the mangled C++ names of the shell's
// fixed headers; the linker sends every call made from another object file
// through these.
#define ALLOC_WRAP(ret, sym, fn, params, args)                                                     \
    extern "C" ret __real_##sym params;                                                            \
    extern "C" ret __wrap_##sym params                                                             \
    {                                                                                              \
        alloc::Scope_guard guard(fn);                                                              \
        return __real_##sym args;                                                                  \
    }

ALLOC_WRAP(int, _Z17ox_syntatic_verifP6s_dataPKc, alloc::kSyntax, (t_data * data, const char *str),
           (data, str))
ALLOC_WRAP(char *, _Z13ox_normalizerPKc, alloc::kNormalizer, (const char *str), (str))
ALLOC_WRAP(int, _Z10ox_outfileP6s_dataPc, alloc::kOutfile, (t_data * data, char *line),
           (data, line))
ALLOC_WRAP(int, _Z9ox_infileP6s_dataPc, alloc::kInfile, (t_data * data, char *line), (data, line))
ALLOC_WRAP(int, _Z20ox_gen_exit_code_varP6s_data, alloc::kStatusText, (t_data * data), (data))
ALLOC_WRAP(t_list **, _Z13ox_parse_cmdsP6s_dataPKcii, alloc::kParseCmds,
           (t_data * data, const char *line, int infile, int outfile),
           (data, line, infile, outfile))
ALLOC_WRAP(int, _Z13ox_cmd_fillerP6s_dataP6s_listPPc, alloc::kCmdFiller,
           (t_data * data, t_list *element, char **args), (data, element, args))
ALLOC_WRAP(char *, _Z13ox_env_fillerP6s_dataPKc, alloc::kEnvFiller,
           (t_data * data, const char *str), (data, str))
ALLOC_WRAP(int, _Z16ox_cmds_executorP6s_dataPP6s_list, alloc::kExecutor,
           (t_data * data, t_list **cmds), (data, cmds))
ALLOC_WRAP(int, _Z10export_cmdPP6s_listPPci, alloc::kExport, (t_list * *env, char **args, int fd),
           (env, args, fd))
ALLOC_WRAP(int, _Z23create_value_by_key_dupPKcS0_PP6s_list, alloc::kCreateDup,
           (const char *key, const char *value, t_list **env), (key, value, env))
ALLOC_WRAP(int, _Z19create_value_by_keyPcS_PP6s_list, alloc::kCreate,
           (char *key, char *value, t_list **head), (key, value, head))
ALLOC_WRAP(char *, _Z7get_pwdi, alloc::kGetPwd, (int fd), (fd))
ALLOC_WRAP(char **, _Z11env_to_strsPP6s_list, alloc::kEnvToStrs, (t_list * *head), (head))
ALLOC_WRAP(int, _Z10ox_heredocPKc, alloc::kHeredoc, (const char *stop), (stop))
ALLOC_WRAP(char *, _Z12ox_read_linei, alloc::kReadLine, (int fd), (fd))
ALLOC_WRAP(char **, _Z15ox_split_quotedPKcc, alloc::kSplitQuoted, (const char *s, char c), (s, c))
ALLOC_WRAP(t_list **, _Z8init_envPPc, alloc::kInitEnv, (char **env), (env))
ALLOC_WRAP(char *, _Z17ox_get_user_inputv, alloc::kUserInput, (void), ())
ALLOC_WRAP(char **, _Z8ox_splitPKcc, alloc::kSplit, (const char *s, char c), (s, c))
ALLOC_WRAP(char *, _Z10ox_strjoinPKcS0_, alloc::kStrjoin, (const char *s1, const char *s2),
           (s1, s2))
