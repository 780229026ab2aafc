// A line wrapped in parentheses, as vim's filters send it: "(cmd) < in > out".
// One scan of the line finds the group and every group inside it, however
// deep they nest (a count of its parentheses comes first, for the room).
#include <cstdlib>

#include "line.h"

namespace
{

// A parenthesis that may open a group: the line's first, or the first of a
// command of a group's pipeline. Its closing one brings the count of open
// parentheses back to depth.
struct s_frame {
    size_t open;
    size_t depth;
    size_t mark; // the groups found before it; those found after it are inside it
};
typedef s_frame t_frame;

// A group found, to be blanked once the groups around it stand.
struct s_found {
    size_t open;
    size_t close;
    bool pipe_last; // its pipeline ends with a pipe
};
typedef s_found t_found;

// What the scan is reading in the innermost region (the line, or the inside
// of the innermost frame): a command's start, an ordinary command, or the
// blanks and redirections after a group's closing parenthesis (between two
// of them, their operators, the blanks after these, or a word).
enum : int { kStart, kCommand, kTail, kTailOps, kTailBeforeWord, kTailWord };

// What a step gives when the scan goes on: none of ox_group_open's verdicts.
constexpr int kGoOn = -2;

// The frames, from the start of one array, and the groups found, from its
// end: each '(' of the line makes at most one of either, so an array of one
// slot a '(' holds them all. The scan's own holds any line a person writes.
union u_slot {
    t_frame frame;
    t_found found;
};
typedef u_slot t_slot;
constexpr size_t kOwn = 16;

struct s_scan {
    t_slot *slots;
    size_t cap;
    size_t nframes;
    size_t nfound;
    size_t depth; // parentheses open outside quotes
    int where;
    bool seen;       // the region holds more than blanks
    t_found pending; // the group whose tail is being read
    size_t pending_mark;
    t_slot own[kOwn];
};
typedef s_scan t_scan;

t_frame *top_frame(t_scan *s)
{
    return &s->slots[s->nframes - 1].frame;
}

t_found *found_at(const t_scan *s, size_t k)
{
    return &s->slots[s->cap - 1 - k].found;
}

bool in_tail(const t_scan *s)
{
    return s->where >= kTail;
}

void push_frame(t_scan *s, size_t open)
{
    s->slots[s->nframes++].frame = {open, s->depth, s->nfound};
    s->depth++;
    s->where = kStart;
    s->seen = false;
}

// The pending group stands, as far as its own region goes.
void keep_pending(t_scan *s)
{
    s->nfound++;
    *found_at(s, s->nfound - 1) = s->pending;
}

// Something other than blanks and redirections after a group: its command
// is an ordinary one, and the groups inside it were none.
void drop_pending(t_scan *s)
{
    s->nfound = s->pending_mark;
    s->where = kCommand;
}

// The closing parenthesis of the innermost frame, at i. kGroupNone when the
// line's own group holds nothing, else kGoOn.
int close_frame(t_scan *s, size_t i)
{
    const t_frame frame = *top_frame(s);
    s->nframes--;
    s->depth--;
    const bool pipe_last = s->where == kStart && s->seen;
    if (in_tail(s))
        keep_pending(s);
    const bool empty = !s->seen;
    s->seen = true;
    // "( )" holds nothing to run: its parentheses are a word.
    if (empty) {
        s->where = kCommand;
        return s->nframes == 0 ? kGroupNone : kGoOn;
    }
    s->pending = {frame.open, i, pipe_last};
    s->pending_mark = frame.mark;
    s->where = kTail;
    return kGoOn;
}

// The byte c at i, outside quotes, for the innermost region. kGroupNone
// when it shows that the line is no group, else kGoOn.
int step(t_scan *s, char c, size_t i)
{
    if (c == '(' && s->where == kStart) {
        push_frame(s, i);
        return kGoOn;
    }
    if (c == ')' && s->nframes > 0 && s->depth - 1 == top_frame(s)->depth)
        return close_frame(s, i);
    // Any other parenthesis is a byte of a word, but counts for the
    // matching of those around it.
    if (c == '(')
        s->depth++;
    if (c == ')' && s->depth > 0)
        s->depth--;
    if (ox_is_blank(c)) {
        if (s->where == kTailOps)
            s->where = kTailBeforeWord;
        else if (s->where == kTailWord)
            s->where = kTail;
        return kGoOn;
    }
    s->seen = true;
    if (c == '|') {
        // The line's own group is followed by redirections alone.
        if (in_tail(s) && s->nframes == 0)
            return kGroupNone;
        if (in_tail(s))
            keep_pending(s);
        s->where = kStart;
    } else if (c == '<' || c == '>') {
        s->where = in_tail(s) ? kTailOps : kCommand;
    } else if (s->where == kTail) {
        if (s->nframes == 0)
            return kGroupNone;
        drop_pending(s);
    } else {
        s->where = in_tail(s) ? kTailWord : kCommand;
    }
    return kGoOn;
}

// A quote outside quotes: a byte of a word, an ordinary command's or a
// redirection's. The same verdicts as step.
int step_quote(t_scan *s)
{
    s->seen = true;
    if (s->where == kTail && s->nframes == 0)
        return kGroupNone;
    if (s->where == kTail)
        drop_pending(s);
    s->where = in_tail(s) ? kTailWord : kCommand;
    return kGoOn;
}

// Blanks the parentheses of every group found: kGroup, or kGroupPipeLast
// when a group's pipeline ends with a pipe.
int blank_found(const t_scan *s, char *line)
{
    int verdict = kGroup;
    for (size_t k = 0; k < s->nfound; k++) {
        const t_found *g = found_at(s, k);
        line[g->open] = ' ';
        line[g->close] = ' ';
        if (g->pipe_last)
            verdict = kGroupPipeLast;
    }
    return verdict;
}

// From the line's first parenthesis, at i.
int scan(t_scan *s, char *line, size_t i)
{
    for (; line[i] != '\0'; i++) {
        const char c = line[i];
        const bool quote = c == '\'' || c == '"';
        const int verdict = quote ? step_quote(s) : step(s, c, i);
        if (verdict != kGoOn)
            return verdict;
        if (quote) {
            i = ox_quoted_end(line, i + 1, ox_quote_step(0, c));
            if (line[i] == '\0')
                break;
        }
    }
    // An unclosed parenthesis opens no group; a redirection after the group
    // that lacks its word, or whose quote is not closed, is left to the
    // checks that follow.
    if (s->nframes > 0)
        return kGroupNone;
    keep_pending(s);
    return blank_found(s, line);
}

} // namespace

int ox_group_open(char *line)
{
    size_t open = 0;
    while (ox_is_blank(line[open]))
        open++;
    if (line[open] != '(')
        return kGroupNone;
    t_scan s;
    s.cap = 0;
    // One slot a '(' from the first on, quoted ones too.
    for (const char *c = line + open; c != nullptr; c = ox_strchr(c + 1, '('))
        s.cap++;
    s.slots = s.own;
    if (s.cap > kOwn) {
        s.slots = static_cast<t_slot *>(malloc(s.cap * sizeof(t_slot)));
        if (s.slots == nullptr) {
            ox_malloc_failed();
            return kGroupNoMemory;
        }
    } else {
        s.cap = kOwn;
    }
    s.nframes = 0;
    s.nfound = 0;
    s.depth = 0;
    s.where = kStart;
    s.seen = false;
    s.pending = {0, 0, false};
    s.pending_mark = 0;
    const int verdict = scan(&s, line, open);
    if (s.slots != s.own)
        free(s.slots);
    return verdict;
}
