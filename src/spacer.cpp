#include <cstdlib>

#include "line.h"

// Every pass carries the quote state along and writes its result in one go,
// instead of asking ox_is_in_quote at each position and rebuilding the line
// for each blank: long lines stay linear.
namespace
{

// A spacing pass copies str to out one character at a time, carrying the
// quote state; i is the character looked at, o where it goes.
struct s_pass {
    const char *str;
    char *out;
    size_t i;
    size_t o;
    int state;
};
typedef s_pass t_pass;

// Starts a pass: room bytes for its text, and the first character, which no
// pass looks at, copied. 1 on failure.
int ox_pass_start(t_pass *p, const char *str, size_t room)
{
    *p = {str, static_cast<char *>(malloc(room)), 0, 0, 0};
    if (p->out == nullptr)
        return 1;
    if (str[0]) {
        p->state = ox_quote_step(0, str[0]);
        p->out[p->o++] = str[p->i++];
    }
    return 0;
}

// Copies the character looked at, when there is one.
void ox_copy_char(t_pass *p)
{
    if (p->str[p->i]) {
        p->state = ox_quote_step(p->state, p->str[p->i]);
        p->out[p->o++] = p->str[p->i++];
    }
}

// Copies the rest of a quoted stretch the pass is inside, its closing quote
// included.
void ox_copy_quoted(t_pass *p)
{
    const size_t end = ox_quoted_end(p->str, p->i, p->state);
    ox_memcpy(p->out + p->o, p->str + p->i, end - p->i);
    p->o += end - p->i;
    p->i = end;
    if (p->state)
        ox_copy_char(p);
}

// New text with a blank behind every operator run, in room bytes; its length
// in *len. Null on failure. The scan looks one character back, so it starts
// on the second one.
char *ox_spacer_after(const char *str, size_t room, size_t *len)
{
    t_pass p;

    if (ox_pass_start(&p, str, room) != 0)
        return nullptr;
    while (str[p.i]) {
        ox_copy_quoted(&p);
        // Plain bytes behind a plain byte are copied as they are.
        while (ox_is_plain(str[p.i]) && ox_is_plain(str[p.i - 1]))
            p.out[p.o++] = str[p.i++];
        if (ox_is_operator(str[p.i - 1])) {
            while (str[p.i] == str[p.i - 1])
                p.out[p.o++] = str[p.i++];
            p.out[p.o++] = ' ';
        }
        ox_copy_char(&p);
    }
    p.out[p.o] = '\0';
    *len = p.o;
    return p.out;
}

// New text with a blank in front of each operator run that does not follow a
// blank and one behind each run (ox_space_simplifier merges the doubles);
// null on failure. str[i] is the character looked at, out[o - 1] the one
// before it.
char *ox_spacer_before(const char *str, size_t room)
{
    t_pass p;

    if (ox_pass_start(&p, str, room) != 0)
        return nullptr;
    while (str[p.i]) {
        ox_copy_quoted(&p);
        while (ox_is_plain(str[p.i]))
            p.out[p.o++] = str[p.i++];
        if (!str[p.i])
            break;
        if (!ox_is_operator(str[p.i])) {
            ox_copy_char(&p);
            continue;
        }
        if (ox_is_blank(p.out[p.o - 1]))
            p.out[p.o++] = str[p.i++];
        while (p.out[p.o - 1] == str[p.i])
            p.out[p.o++] = str[p.i++];
        p.out[p.o++] = ' ';
    }
    p.out[p.o] = '\0';
    return p.out;
}

// In place: every run of blanks outside quotes becomes one blank.
void ox_space_simplifier(char *str)
{
    size_t from = 0;
    size_t to = 0;
    int state = 0;

    while (str[from]) {
        const size_t end = ox_quoted_end(str, from, state);
        ox_memmove(str + to, str + from, end - from);
        to += end - from;
        from = end;
        if (state && str[from]) {
            state = 0;
            str[to++] = str[from++];
        }
        while (ox_is_plain(str[from]))
            str[to++] = str[from++];
        size_t blanks = 0;
        while (ox_is_blank(str[from + blanks]))
            blanks++;
        if (blanks > 1)
            from += blanks - 1;
        if (!str[from])
            break;
        state = ox_quote_step(state, str[from]);
        str[to++] = str[from++];
    }
    str[to] = '\0';
}

} // namespace

// Outside quotes, every operator run stands between blanks (or at the
// start, or at the end), no two blanks touch, and the line does not end
// with a blank: one scan is then all a line costs.
int ox_is_normal(const char *str)
{
    int state = 0;
    size_t i = 0;

    while (str[i]) {
        i = ox_quoted_end(str, i, state);
        if (state && str[i]) {
            state = 0;
            i++;
        }
        while (ox_is_plain(str[i]))
            i++;
        const char c = str[i];
        if (c == '\0')
            break;
        if (c == '\'' || c == '"') {
            state = c == '"' ? 2 : 1;
            i++;
        } else if (ox_is_blank(c)) {
            if (ox_is_blank(str[i + 1]) || str[i + 1] == '\0')
                return 0;
            i++;
        } else {
            if (i > 0 && !ox_is_blank(str[i - 1]))
                return 0;
            while (str[i] == c)
                i++;
            if (str[i] != '\0' && !ox_is_blank(str[i]))
                return 0;
        }
    }
    return 1;
}

char *ox_normalizer(const char *str)
{
    if (ox_str_is_empty(str))
        return ox_strdup(" ");
    if (ox_is_normal(str))
        return ox_strdup(str);
    return ox_spacing_passes(str);
}

char *ox_spacing_passes(const char *str)
{
    // Each pass adds at most a blank per operator run, the second two: and
    // there are no more runs than operator characters.
    size_t len = 0;
    size_t operators = 0;
    for (; str[len]; len++)
        if (!ox_is_plain(str[len]))
            operators += ox_is_operator(str[len]);
    size_t after = 0;
    char *temp = ox_spacer_after(str, len + operators + 1, &after);
    if (temp == nullptr)
        return nullptr;
    char *out = ox_spacer_before(temp, after + 2 * operators + 1);
    free(temp);
    if (out == nullptr)
        return nullptr;
    ox_space_simplifier(out);
    const size_t shaped = ox_strlen(out);
    if (shaped > 0 && ox_is_blank(out[shaped - 1]))
        out[shaped - 1] = '\0';
    return out;
}
