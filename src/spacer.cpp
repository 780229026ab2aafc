#include <cstdlib>

#include "line.h"

// Every pass carries the quote state along and writes its result in one go,
// instead of asking ox_is_in_quote at each position and rebuilding the line
// for each blank: long lines stay linear.
namespace
{

// The set "><|" spelled out: this runs several times for every byte.
inline int ox_is_operator(char c)
{
    return c == '>' || c == '<' || c == '|';
}

// Room for str and per_run blanks per operator run. There are no more runs
// than operator characters, so those are what is counted.
char *ox_spacing_buffer(const char *str, size_t per_run)
{
    size_t len = 0;
    size_t operators = 0;

    for (; str[len]; len++)
        operators += ox_is_operator(str[len]);
    return static_cast<char *>(malloc(len + per_run * operators + 1));
}

// New text with a blank behind every operator run; null on failure. The scan
// looks one character back, so it starts on the second one.
char *ox_spacer_after(const char *str)
{
    char *out = ox_spacing_buffer(str, 1);
    size_t i = 0;
    size_t o = 0;
    int state = 0;

    if (out == nullptr)
        return nullptr;
    if (str[i]) {
        state = ox_quote_step(state, str[i]);
        out[o++] = str[i++];
    }
    while (str[i]) {
        while (str[i] && state) {
            state = ox_quote_step(state, str[i]);
            out[o++] = str[i++];
        }
        if (ox_is_operator(str[i - 1])) {
            while (str[i] == str[i - 1])
                out[o++] = str[i++];
            out[o++] = ' ';
        }
        if (str[i]) {
            state = ox_quote_step(state, str[i]);
            out[o++] = str[i++];
        }
    }
    out[o] = '\0';
    return out;
}

// New text with a blank in front of each operator run that does not follow a
// blank and one behind each run (ox_space_simplifier merges the doubles);
// null on failure. str[i] is the character looked at, out[o - 1] the one
// before it; the first character of the line is never looked at.
char *ox_spacer_before(const char *str)
{
    char *out = ox_spacing_buffer(str, 2);
    size_t i = 0;
    size_t o = 0;
    int state = 0;

    if (out == nullptr)
        return nullptr;
    if (str[i]) {
        state = ox_quote_step(state, str[i]);
        out[o++] = str[i++];
    }
    while (str[i]) {
        while (str[i] && state) {
            state = ox_quote_step(state, str[i]);
            out[o++] = str[i++];
        }
        if (!str[i])
            break;
        if (!ox_is_operator(str[i])) {
            state = ox_quote_step(state, str[i]);
            out[o++] = str[i++];
            continue;
        }
        if (out[o - 1] == ' ')
            out[o++] = str[i++];
        while (out[o - 1] == str[i])
            out[o++] = str[i++];
        out[o++] = ' ';
    }
    out[o] = '\0';
    return out;
}

// In place: every run of blanks outside quotes becomes one blank.
void ox_space_simplifier(char *str)
{
    size_t from = 0;
    size_t to = 0;
    int state = 0;

    while (str[from]) {
        while (str[from] && state) {
            state = ox_quote_step(state, str[from]);
            str[to++] = str[from++];
        }
        size_t blanks = 0;
        while (str[from + blanks] == ' ')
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

char *ox_normalizer(const char *str)
{
    if (ox_str_is_empty(str))
        return ox_strdup(" ");
    char *temp = ox_spacer_after(str);
    if (temp == nullptr)
        return nullptr;
    char *out = ox_spacer_before(temp);
    free(temp);
    if (out == nullptr)
        return nullptr;
    ox_space_simplifier(out);
    const size_t len = ox_strlen(out);
    if (len > 0 && out[len - 1] == ' ')
        out[len - 1] = '\0';
    return out;
}
