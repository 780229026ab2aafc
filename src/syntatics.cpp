#include "line.h"

// Each scan carries the quote state along instead of asking ox_is_in_quote
// at every position, so a check costs one pass over the line.
namespace
{

int ox_quote_verif(const char *str)
{
    if (ox_is_in_quote(str, ox_strlen(str)) != 0) {
        ox_eprintf("tindle: Quote is not closed\n");
        return 1;
    }
    return 0;
}

void ox_pipe_message(void)
{
    ox_eprintf("tindle: Pipe must be followed and ");
    ox_eprintf("preced by a command or redirection\n");
}

// check: a command has been seen since the start or the last pipe. Any
// character but the blank and '|' is a command, an opening quote included.
int ox_pipe_is_alone(const char *str)
{
    int check = 0;
    int state = 0;
    size_t i = 0;

    while (str[i]) {
        while (ox_is_blank(str[i]))
            i++;
        i = ox_quoted_end(str, i, state);
        if (state && str[i]) {
            state = 0;
            i++;
        }
        if (ox_is_plain(str[i])) {
            while (ox_is_plain(str[i]))
                i++;
            check = 1;
            continue;
        }
        if (!str[i])
            break;
        if (str[i] != '|') {
            check = 1;
        } else if (!check) {
            ox_pipe_message();
            return 1;
        } else {
            check = 0;
        }
        state = ox_quote_step(state, str[i++]);
    }
    if (!check)
        ox_pipe_message();
    return !check;
}

// At most two '<' or '>' and one '|' in a row outside quotes.
int ox_special_char_dub(const char *str)
{
    int state = 0;
    size_t i = 0;

    while (str[i]) {
        i = ox_quoted_end(str, i, state);
        if (state && str[i]) {
            state = 0;
            i++;
        }
        while (ox_is_plain(str[i]))
            i++;
        if (!str[i])
            break;
        if (!ox_is_in("|<>", str[i])) {
            state = ox_quote_step(state, str[i++]);
            continue;
        }
        size_t y = 1;
        while (str[i + y] == str[i])
            y++;
        if ((y > 2 && str[i] != '|') || (y > 1 && str[i] == '|')) {
            const char op[2] = {str[i], '\0'};
            ox_eprintf("tindle: too many %s in a row\n", op);
            return 1;
        }
        i += y;
    }
    return 0;
}

} // namespace

int ox_empty_verif(const char *str)
{
    return ox_str_is_empty(str);
}

int ox_syntatic_verif(t_data *data, const char *str)
{
    if (ox_quote_verif(str) || ox_empty_verif(str) || ox_pipe_is_alone(str) ||
        ox_special_char_dub(str)) {
        data->exit_code = 2;
        return 1;
    }
    return 0;
}
