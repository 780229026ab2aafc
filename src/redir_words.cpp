#include <cstdlib>

#include "line.h"
#include "redir.h"

int ox_is_redirection(const char *line, const t_word *word, char op)
{
    return word->len > 0 && line[word->start] == op;
}

int ox_word_is(const char *line, const t_word *word, const char *text)
{
    const size_t n = ox_strlen(text);
    return word->len == n && ox_strncmp(line + word->start, text, n) == 0;
}

int ox_no_target(const char *line, const t_word *op, const char *kind)
{
    char *name = ox_word_dup(line, op);
    if (name == nullptr) {
        ox_malloc_failed();
        return 0;
    }
    ox_eprintf("tindle: %s: must be followed by an %s\n", name, kind);
    free(name);
    return 0;
}

int ox_no_operand(const char *line, const t_word *operand)
{
    if (operand->len == 0)
        return 1;
    for (size_t i = 0; i < operand->len; i++) {
        const char c = line[operand->start + i];
        if (!ox_is_operator(c) && !ox_is_blank(c))
            return 0;
    }
    return 1;
}

// p is the offset of the current word in the line as cut so far: each kept
// word adds its length and the blank after it. Which words are redirections
// is settled on the line as it was, before the first cut moves anything.
void ox_cut_words(char *line, char op, t_word *words)
{
    size_t p = ox_is_blank(line[0]) ? 1 : 0;

    for (size_t i = 0; words[i].len != 0; i++)
        words[i].start = line[words[i].start] == op;
    for (size_t i = 0; words[i].len != 0; i++) {
        const size_t a = words[i].len;
        if (words[i].start == 0 || words[i + 1].len == 0) {
            p += a + 1;
            continue;
        }
        const size_t b = words[i + 1].len;
        if (p > 0) {
            ox_strshift(line + p - 1, -static_cast<int>(a + b + 2));
        } else {
            const size_t q = a + 1 + b;
            ox_strshift(line, -static_cast<int>(q + (line[q] != '\0')));
        }
        i++;
    }
}
