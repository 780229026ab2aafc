/*
 * Rescans the first n characters on every call; str[n] itself is left out.
 */
#include "line.h"

int ox_is_in_quote(const char *str, size_t n)
{
    int simple_quoted = 0;
    int double_quoted = 0;

    for (size_t i = 0; str[i] && i < n; i++) {
        if (str[i] == '"' && !simple_quoted)
            double_quoted = !double_quoted;
        else if (str[i] == '\'' && !double_quoted)
            simple_quoted = !simple_quoted;
    }
    // 1 in single quotes, 2 in double, never 3: neither opens inside the other.
    return simple_quoted + 2 * double_quoted;
}
