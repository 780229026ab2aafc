#include <cstdlib>

#include "line.h"

namespace
{

// Fills the len first entries of tab; on failure releases tab, gives null.
char **ox_segsplitter(char **tab, size_t len, const char *s, char c)
{
    size_t let_i = 0;
    int state = 0;

    if (tab == nullptr || s == nullptr)
        return nullptr;
    for (size_t tab_index = 0; tab_index < len; tab_index++) {
        while (s[let_i] && (s[let_i] == c || state))
            state = ox_quote_step(state, s[let_i++]);
        const size_t start = let_i;
        while (s[let_i] && (s[let_i] != c || state))
            state = ox_quote_step(state, s[let_i++]);
        // ox_substr would measure the whole line again for every segment.
        tab[tab_index] = ox_strndup(s + start, let_i - start);
        if (tab[tab_index] == nullptr)
            return static_cast<char **>(ox_cancel(reinterpret_cast<void **>(tab), tab_index));
    }
    return tab;
}

} // namespace

// The quote state is carried along the scan: asking ox_is_in_quote at
// every position would make long lines quadratic.
size_t ox_seglen_quoted(const char *str, char c)
{
    size_t len = 0;
    size_t i = 0;
    int state = 0;

    while (str[i]) {
        while (str[i] && (str[i] == c || state))
            state = ox_quote_step(state, str[i++]);
        if (str[i])
            len++;
        while (str[i] && (str[i] != c || state))
            state = ox_quote_step(state, str[i++]);
    }
    return len;
}

char **ox_split_quoted(const char *s, char c)
{
    if (s == nullptr)
        return nullptr;
    const size_t len = ox_seglen_quoted(s, c);
    char **tab = static_cast<char **>(malloc((len + 1) * sizeof(char *)));
    if (tab == nullptr)
        return nullptr;
    tab[len] = nullptr;
    return ox_segsplitter(tab, len, s, c);
}
