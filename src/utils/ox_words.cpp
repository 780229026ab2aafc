#include <cstdlib>

#include "line.h"

// The same walk as ox_split_quoted at the blank, keeping positions instead of
// copies: the redirection stages look at a few words of a line and measure
// the rest, and a copy of every word would cost an allocation each. One pass:
// the table grows as words are found.
t_word *ox_words(const char *line)
{
    char *table = nullptr;
    size_t cap = 0;
    size_t n = 0;
    size_t i = 0;
    int state = 0;

    for (;;) {
        if (ox_reserve(&table, n * sizeof(t_word), &cap, (n + 1) * sizeof(t_word)) != 0) {
            free(table);
            return nullptr;
        }
        t_word *words = reinterpret_cast<t_word *>(table);
        while (ox_is_blank(line[i]))
            i++;
        words[n].start = i;
        if (line[i] == '\0') {
            words[n].len = 0;
            return words;
        }
        i = ox_scan_to(line, i, ' ', &state);
        words[n].len = i - words[n].start;
        n++;
    }
}

char *ox_word_dup(const char *line, const t_word *word)
{
    return ox_strndup(line + word->start, word->len);
}
