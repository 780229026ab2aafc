// A line wrapped in parentheses, as vim's filters send it: "(cmd) < in > out".
#include "line.h"

namespace
{

// From s on, nothing but blanks and redirections (an operator and the word
// after it, if any): what may follow a group's closing parenthesis. A
// redirection without its word is left to the redirection check.
bool ox_only_redirections(const char *s)
{
    size_t i = 0;
    for (;;) {
        while (ox_is_blank(s[i]))
            i++;
        if (s[i] == '\0')
            return true;
        if (!ox_is_operator(s[i]) || s[i] == '|')
            return false;
        while (ox_is_operator(s[i]) && s[i] != '|')
            i++;
        while (ox_is_blank(s[i]))
            i++;
        int state = 0;
        while (s[i] != '\0' &&
               (state != 0 || (!ox_is_blank(s[i]) && !ox_is_operator(s[i])))) {
            state = ox_quote_step(state, s[i]);
            i++;
        }
        if (s[i] == '|')
            return false;
    }
}

} // namespace

int ox_group_open(char *line)
{
    size_t open = 0;
    while (ox_is_blank(line[open]))
        open++;
    if (line[open] != '(')
        return 0;
    int state = 0;
    int depth = 0;
    size_t close = open;
    for (; line[close] != '\0'; close++) {
        if (state == 0 && line[close] == '(')
            depth++;
        if (state == 0 && line[close] == ')' && --depth == 0)
            break;
        state = ox_quote_step(state, line[close]);
    }
    if (line[close] == '\0' || !ox_only_redirections(line + close + 1))
        return 0;
    size_t inside = open + 1;
    while (inside < close && ox_is_blank(line[inside]))
        inside++;
    // "()" holds nothing to run: the line stays as it was.
    if (inside == close)
        return 0;
    line[open] = ' ';
    line[close] = ' ';
    return 1;
}
