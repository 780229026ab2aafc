// Allocation hooks for the failure tests. The test binary is linked with
// --wrap=malloc and --wrap=free (and --wrap for the stages the line handler
// and start-up call), so every allocation made by the shell's own objects
// comes through here: it is counted, the k-th one can be made to fail, live
// blocks are tracked, and the stages running at the moment of the failure
// are recorded. The rules look at the outermost stage only: what the stages
// call below them is theirs to change.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace alloc
{

// The stages whose calls are recorded as frames: those the line handler,
// start-up and the read loop call.
enum Fn : int {
    kSyntax,
    kNormalizer,
    kOutfile,
    kInfile,
    kStatusText,
    kParseCmds,
    kExecutor,
    kSkipDocs,
    kInitEnv,
    kUserInput,
    kFnCount
};

const char *fn_name(int fn);

constexpr int kMaxDepth = 12;

// One stage on the stack when the allocation failed: which one, the how
// many-th call of that stage it was inside its caller (0 first), and how
// many allocations it had made before the failed one (0: it was the first).
struct Frame {
    int fn;
    int ordinal;
    long offset;
};

// Where the failed allocation was made: outermost frame first.
struct Where {
    int depth;
    Frame frames[kMaxDepth];

    // The outermost stage (an alloc::Fn), or -1 outside every stage.
    int stage() const;
};

// Which processes count and fail: the shell process that armed the hook, or
// every process it forks (each child counts from 1 on its own).
enum class Scope { kShell, kChildren };

// Children report through a page shared with the process that armed the
// hook: how many reached the failing allocation, and where.
constexpr int kMaxChildReports = 4;
struct ChildReport {
    int reached;
    Where where[kMaxChildReports];
};

// Live-block tracking in the calling process, from now on.
void start_tracking();
void stop_tracking();
size_t live_blocks();
bool table_overflowed();

// From now on the fail_at-th allocation of the scope fails: only that one,
// or with sticky every one from it on. Children of kChildren report into
// shared.
void arm(Scope scope, long fail_at, ChildReport *shared, bool sticky = false);
void disarm();

// Shell scope: whether the counter reached fail_at, and where.
bool reached();
const Where &where();

} // namespace alloc
