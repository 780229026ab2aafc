#include "line.h"
#include "redir.h"

// p is the offset of the current word in the line as cut so far: each kept
// word adds its length and the blank after it.
int ox_cut_redirections(char *line, char op)
{
    char **tab = ox_split_quoted(line, ' ');
    size_t p = line[0] == ' ' ? 1 : 0;

    if (tab == nullptr) {
        ox_eprintf("tindle: malloc failed\n");
        return 1;
    }
    for (size_t i = 0; tab[i] != nullptr; i++) {
        const size_t a = ox_strlen(tab[i]);
        if (tab[i][0] != op || tab[i + 1] == nullptr) {
            p += a + 1;
            continue;
        }
        const size_t b = ox_strlen(tab[i + 1]);
        if (p > 0) {
            ox_strshift(line + p - 1, -static_cast<int>(a + b + 2));
        } else {
            const size_t q = a + 1 + b;
            ox_strshift(line, -static_cast<int>(q + (line[q] != '\0')));
        }
        i++;
    }
    ox_freer_tab(tab);
    return 0;
}
