#include <cstdlib>

#include "line.h"

// The quote state is carried along the scan: asking ox_is_in_quote at
// every position would make long lines quadratic.
size_t ox_seglen_quoted(const char *str, char c)
{
    size_t len = 0;
    size_t i = 0;
    int state = 0;

    while (str[i]) {
        // Between segments the scan is outside quotes.
        while (str[i] == c)
            i++;
        if (str[i])
            len++;
        i = ox_scan_to(str, i, c, &state);
    }
    return len;
}

// One pass: the table grows as segments are found.
char **ox_split_quoted(const char *s, char c)
{
    char *table = nullptr;
    size_t cap = 0;
    size_t n = 0;
    size_t i = 0;
    int state = 0;

    if (s == nullptr)
        return nullptr;
    for (;;) {
        if (ox_reserve(&table, n * sizeof(char *), &cap, (n + 1) * sizeof(char *)) != 0)
            return static_cast<char **>(ox_cancel(reinterpret_cast<void **>(table), n));
        char **tab = reinterpret_cast<char **>(table);
        // Between segments the scan is outside quotes.
        while (s[i] == c)
            i++;
        if (s[i] == '\0') {
            tab[n] = nullptr;
            return tab;
        }
        const size_t start = i;
        i = ox_scan_to(s, i, c, &state);
        // ox_substr would measure the whole line again for every segment.
        tab[n] = ox_strndup(s + start, i - start);
        if (tab[n] == nullptr)
            return static_cast<char **>(ox_cancel(reinterpret_cast<void **>(tab), n));
        n++;
    }
}
