#include "alloc_hook.h"

#include <unistd.h>

#include <string_view>

#include "cmds.h"
#include "env.h"
#include "execution.h"
#include "line.h"
#include "redir.h"
#include "shell.h"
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

// Each recorded stage by its name in the shell's headers, in the order of
// alloc::Fn, and as failure messages call it.
struct Routine {
    const char *name;
    const char *label;
};

constexpr Routine kRoutines[kFnCount] = {
    {"ox_syntatic_verif", "syntax check"},
    {"ox_normalizer", "normaliser"},
    {"ox_outfile", "output stage"},
    {"ox_infile", "input stage"},
    {"ox_gen_exit_code_var", "status text"},
    {"ox_parse_cmds", "command list"},
    {"ox_cmds_executor", "executor"},
    {"ox_skip_heredocs", "dropped documents"},
    {"init_env", "init_env"},
    {"ox_get_user_input", "user input"},
};

// The alloc::Fn of a routine, or -1.
constexpr int fn_of(std::string_view name)
{
    for (int fn = 0; fn < kFnCount; fn++)
        if (name == kRoutines[fn].name)
            return fn;
    return -1;
}

} // namespace

const char *fn_name(int fn)
{
    return fn >= 0 && fn < kFnCount ? kRoutines[fn].label : "?";
}

int Where::stage() const
{
    return depth > 0 ? frames[0].fn : -1;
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

// The recorded routines. The build lists their mangled names and parameters
// (alloc_wrapped.h, from wrap_list.cmake) and links every call made from
// another object file to __wrap_<mangled>, which reaches the routine itself
// as __real_<mangled>.
#define ALLOC_ROUTINE(name, mangled, params, args)                                                 \
    static_assert(alloc::fn_of(#name) >= 0, #name " is wrapped but has no alloc::Fn");             \
    extern decltype(name) alloc_real_##name __asm__("__real_" mangled);                            \
    auto alloc_wrap_##name params->decltype(name args) __asm__("__wrap_" mangled);                 \
    auto alloc_wrap_##name params->decltype(name args)                                             \
    {                                                                                              \
        alloc::Scope_guard guard(alloc::fn_of(#name));                                             \
        return alloc_real_##name args;                                                             \
    }

#include "alloc_wrapped.h"

static_assert(ALLOC_ROUTINE_COUNT == alloc::kFnCount, "an alloc::Fn has no wrapped routine");
