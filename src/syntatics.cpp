#include "line.h"

// The four checks read one scan of the line, which carries the quote state
// along instead of asking ox_is_in_quote at every position: a line costs one
// pass whatever it holds.
namespace
{

// What the scan found, in line order where it matters.
struct s_syntax {
    int state;      // the quote state at the end
    int pipe_alone; // a '|' without a command before it, or the line ends without one
    char run;       // the operator of the first run that is too long, else 0
};
typedef s_syntax t_syntax;

// check: a command has been seen since the start or the last pipe. Any
// character but the blank and '|' is a command, an opening quote included.
t_syntax ox_syntax_scan(const char *str)
{
    t_syntax found = {0, 0, 0};
    int check = 0;
    size_t i = 0;

    while (str[i]) {
        if (found.state) {
            i = ox_quoted_end(str, i, found.state);
            if (str[i]) {
                found.state = 0;
                i++;
            }
            continue;
        }
        const char c = str[i];
        if (ox_is_blank(c)) {
            i++;
            continue;
        }
        if (!ox_is_operator(c)) {
            check = 1;
            found.state = ox_quote_step(0, c);
            i++;
            while (!found.state && ox_is_plain(str[i]))
                i++;
            continue;
        }
        size_t y = 1;
        while (str[i + y] == c)
            y++;
        if (!found.run && ((y > 2 && c != '|') || (y > 1 && c == '|')))
            found.run = c;
        for (size_t k = 0; k < y; k++) {
            if (c != '|')
                check = 1;
            else if (!check)
                found.pipe_alone = 1;
            else
                check = 0;
        }
        i += y;
    }
    if (!check)
        found.pipe_alone = 1;
    return found;
}

int ox_quote_verif(const t_syntax *found)
{
    if (found->state != 0) {
        ox_eprintf("tindle: Quote is not closed\n");
        return 1;
    }
    return 0;
}

int ox_pipe_is_alone(const t_syntax *found)
{
    return found->pipe_alone ? ox_pipe_alone() : 0;
}

// At most two '<' or '>' and one '|' in a row outside quotes.
int ox_special_char_dub(const t_syntax *found)
{
    if (!found->run)
        return 0;
    const char op[2] = {found->run, '\0'};
    ox_eprintf("tindle: too many %s in a row\n", op);
    return 1;
}

} // namespace

int ox_pipe_alone(void)
{
    ox_eprintf("tindle: Pipe must be followed and ");
    ox_eprintf("preced by a command or redirection\n");
    return 1;
}

int ox_empty_verif(const char *str)
{
    return ox_str_is_empty(str);
}

int ox_syntatic_verif(t_data *data, const char *str)
{
    // The line handler gives the status of a rejected line.
    (void)data;
    const t_syntax found = ox_syntax_scan(str);
    return ox_quote_verif(&found) || ox_empty_verif(str) || ox_pipe_is_alone(&found) ||
                   ox_special_char_dub(&found)
               ? 1
               : 0;
}
