// Line checking and shaping: quote-aware primitives, syntax check, spacing.
#pragma once

#include <sys/types.h>

#include "tindle.h"

// A blank is the space character only: a tab is an ordinary character for
// every stage that splits, checks or shapes a line.
inline bool ox_is_blank(char c)
{
    return c == ' ';
}

// The operators: the pipe and the two redirections. Every stage that tells
// an operator from a plain byte asks ox_is_operator.
constexpr char kOxOperators[] = "|<>";

// The characters the stages look at: the quotes, the blank, the operators
// and the terminator. Every other byte is plain, and the scans pass over
// runs of plain bytes without looking at each one in turn.
struct s_char_kinds {
    bool special[256];
    bool op[256];
};
constexpr s_char_kinds ox_char_kinds()
{
    s_char_kinds k = {};
    for (const char *c = kOxOperators; *c != '\0'; c++)
        k.op[static_cast<unsigned char>(*c)] = true;
    for (int c = 0; c < 256; c++)
        k.special[c] = k.op[c] || c == '\'' || c == '"' || c == ' ' || c == '\0';
    return k;
}
inline constexpr s_char_kinds kOxCharKinds = ox_char_kinds();
inline bool ox_is_plain(char c)
{
    return !kOxCharKinds.special[static_cast<unsigned char>(c)];
}
inline bool ox_is_operator(char c)
{
    return kOxCharKinds.op[static_cast<unsigned char>(c)];
}

// Quote state of position n: 0 outside quotes, 1 in '...', 2 in "...",
// counted before the character at n.
int ox_is_in_quote(const char *str, size_t n);
// The quote state after reading c in state: one step of ox_is_in_quote, for
// scans that carry the state along instead of asking at every position.
inline int ox_quote_step(int state, char c)
{
    if (c == '"' && state != 1)
        return state ^ 2;
    if (c == '\'' && state != 2)
        return state ^ 1;
    return state;
}
// From s[i] on, inside a quoted stretch of state (1 or 2): the index of its
// closing quote, or of the terminator. 0 passes nothing.
inline size_t ox_quoted_end(const char *s, size_t i, int state)
{
    if (state == 0)
        return i;
    const char close = state == 1 ? '\'' : '"';
    while (s[i] != '\0' && s[i] != close)
        i++;
    return i;
}

// From s[i] on, the index of the first c outside quotes, or of the
// terminator; *state is carried along, as ox_quote_step would carry it over
// every byte passed. c is the blank or an operator.
inline size_t ox_scan_to(const char *s, size_t i, char c, int *state)
{
    int st = *state;
    for (;;) {
        if (st == 0) {
            while (ox_is_plain(s[i]) || (s[i] != c && s[i] != '\'' && s[i] != '"' && s[i] != '\0'))
                i++;
            if (s[i] == '\0' || s[i] == c)
                break;
            st = s[i] == '"' ? 2 : 1;
            i++;
        } else {
            const char close = st == 1 ? '\'' : '"';
            while (s[i] != '\0' && s[i] != close)
                i++;
            if (s[i] == '\0')
                break;
            st = 0;
            i++;
        }
    }
    *state = st;
    return i;
}
size_t ox_strncpy(char *dst, const char *src, size_t n);
// New text: str with [start, stop) replaced by fill; null on failure.
char *ox_strreplace(const char *str, const char *fill, size_t start, size_t stop);
ssize_t ox_strnchr(const char *str, char c);
size_t ox_seglen_quoted(const char *str, char c);
// Segments of s at separators c outside quotes; null when s is null or on failure.
char **ox_split_quoted(const char *s, char c);
// A word of a line at blanks outside quotes, as ox_split_quoted cuts it.
struct s_word {
    size_t start;
    size_t len;
};
typedef s_word t_word;
// Every word of line, closed by one of length 0 (words are never empty);
// released with free. Null when it cannot be made.
t_word *ox_words(const char *line);
// New copy of word's text in line; null on failure.
char *ox_word_dup(const char *line, const t_word *word);

void ox_strshift(char *str, int shift);
char *ox_quote_remover(char *str);
int ox_str_is_empty(const char *str);

// Whether the line is a group: its first non-blank is an unquoted '(' whose
// matching ')' is followed by nothing but blanks and redirections, with
// something to run between them. Inside it, a command of the pipeline that
// is itself such a group (its ')' followed by blanks and redirections up to
// the next '|') is part of it, at any depth. The parentheses of them all are
// blanked in place, so that the line reads as one pipeline with the
// redirections. kGroupNone leaves the line alone, and '(' stays an ordinary
// character; kGroupPipeLast is a group whose pipeline inside, or an inner
// one's, ends with a '|': as a line of its own it would fail the syntax
// check; kGroupNoMemory after "tindle: malloc failed", the line alone.
constexpr int kGroupNone = 0;
constexpr int kGroup = 1;
constexpr int kGroupPipeLast = 2;
constexpr int kGroupNoMemory = -1;
int ox_group_open(char *line);

// Syntax check of the line as typed: 0 passes; 1 rejected (exit_code set to 2).
int ox_syntatic_verif(t_data *data, const char *str);
// Says that a pipe lacks a command on one side, as the syntax check does. 1.
int ox_pipe_alone(void);
int ox_empty_verif(const char *str);

// New normalised copy of str (operators as words, single blanks); null on failure.
char *ox_normalizer(const char *str);
// The normaliser's two paths, apart, so that the fuzzer holds the one
// against the other: ox_is_normal is 1 when the spacing passes would give
// str back as it is (most typed lines), and ox_normalizer then copies str
// instead of running them; ox_spacing_passes runs them (quotes closed, not
// empty), null on failure.
int ox_is_normal(const char *str);
char *ox_spacing_passes(const char *str);
