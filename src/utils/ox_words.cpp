#include <cstdlib>

#include "line.h"

// The same walk as ox_split_quoted at the blank, keeping positions instead of
// copies: the redirection stages look at a few words of a line and measure
// the rest, and a copy of every word would cost an allocation each.
t_word *ox_words(const char *line)
{
    const size_t len = ox_seglen_quoted(line, ' ');
    t_word *words = static_cast<t_word *>(malloc((len + 1) * sizeof(t_word)));
    size_t i = 0;
    int state = 0;

    if (words == nullptr)
        return nullptr;
    for (size_t n = 0; n < len; n++) {
        while (line[i] && (ox_is_blank(line[i]) || state))
            state = ox_quote_step(state, line[i++]);
        words[n].start = i;
        while (line[i] && (!ox_is_blank(line[i]) || state))
            state = ox_quote_step(state, line[i++]);
        words[n].len = i - words[n].start;
    }
    words[len].start = i;
    words[len].len = 0;
    return words;
}

char *ox_word_dup(const char *line, const t_word *word)
{
    return ox_strndup(line + word->start, word->len);
}
