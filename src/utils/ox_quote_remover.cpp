#include "line.h"

// Pairs are matched left to right; an opening quote that is never closed
// keeps itself and everything after it. One pass with a write index, so a
// word made of many pairs costs no more than its length.
char *ox_quote_remover(char *str)
{
    size_t from = 0;

    // Up to the first quote nothing moves.
    while (str[from] && str[from] != '\'' && str[from] != '"')
        from++;
    size_t to = from;

    while (str[from]) {
        if (str[from] != '\'' && str[from] != '"') {
            str[to++] = str[from++];
            continue;
        }
        size_t close = from + 1;
        while (str[close] && str[close] != str[from])
            close++;
        if (!str[close])
            break;
        for (size_t i = from + 1; i < close; i++)
            str[to++] = str[i];
        from = close + 1;
    }
    while (str[from])
        str[to++] = str[from++];
    str[to] = '\0';
    return str;
}
