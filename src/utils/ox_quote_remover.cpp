#include "line.h"

namespace
{

// The first quote or the end of str.
size_t ox_next_quote(const char *str, size_t from)
{
    const char *p = str + from;
    while (*p != '\0' && *p != '\'' && *p != '"')
        p++;
    return static_cast<size_t>(p - str);
}

} // namespace

// Pairs are matched left to right; an opening quote that is never closed
// keeps itself and everything after it. Each stretch moves down once, so a
// word made of many pairs costs no more than its length, and one without
// quotes moves nothing.
char *ox_quote_remover(char *str)
{
    size_t from = ox_next_quote(str, 0);
    size_t to = from;

    while (str[from]) {
        const size_t quote = ox_next_quote(str, from);
        ox_memmove(str + to, str + from, quote - from);
        to += quote - from;
        from = quote;
        if (!str[from])
            break;
        size_t close = from + 1;
        while (str[close] && str[close] != str[from])
            close++;
        // Unclosed: the quote stays, with the rest.
        const size_t skip = str[close] ? 1 : 0;
        const size_t inside = close - from - skip;
        ox_memmove(str + to, str + from + skip, inside);
        to += inside;
        from = close + skip;
        if (!skip)
            break;
    }
    str[to] = '\0';
    return str;
}
