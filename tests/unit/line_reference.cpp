#include "line_reference.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "line.h"

namespace line_ref
{
namespace
{

int inside(const char *str, size_t i)
{
    return ox_is_in_quote(str, i) != 0;
}

char **segsplitter(char **tab, size_t len, const char *s, char c)
{
    if (tab == nullptr || s == nullptr)
        return nullptr;
    size_t let_i = 0;
    for (size_t tab_index = 0; tab_index < len; tab_index++) {
        while (s[let_i] && (s[let_i] == c || inside(s, let_i)))
            let_i++;
        const size_t start = let_i;
        while (s[let_i] && (s[let_i] != c || inside(s, let_i)))
            let_i++;
        tab[tab_index] = ox_substr(s, static_cast<unsigned int>(start), let_i - start);
        if (tab[tab_index] == nullptr)
            return static_cast<char **>(ox_cancel(reinterpret_cast<void **>(tab), tab_index));
    }
    return tab;
}

int quote_verif(const char *str)
{
    if (ox_is_in_quote(str, ox_strlen(str)) != 0) {
        ox_eprintf("tindle: Quote is not closed\n");
        return 1;
    }
    return 0;
}

int empty_verif(const char *str)
{
    size_t i = 0;
    while (str[i] == ' ')
        i++;
    return str[i] == '\0';
}

void pipe_message()
{
    ox_eprintf("tindle: Pipe must be followed and ");
    ox_eprintf("preced by a command or redirection\n");
}

int pipe_is_alone(const char *str)
{
    int check = 0;
    size_t i = 0;
    while (str[i]) {
        while (str[i] == ' ')
            i++;
        while (str[i] && inside(str, i))
            i++;
        if (!str[i])
            break;
        if (str[i] != '|') {
            check = 1;
        } else if (check == 0) {
            pipe_message();
            return 1;
        } else {
            check = 0;
        }
        i++;
    }
    if (check == 0)
        pipe_message();
    return check == 0;
}

int special_char_dub(const char *str)
{
    size_t i = 0;
    while (str[i]) {
        while (str[i] && inside(str, i))
            i++;
        if (!str[i])
            break;
        if (ox_is_in("|<>", str[i])) {
            size_t y = 0;
            while (str[i + y] == str[i])
                y++;
            if ((y > 2 && (str[i] == '<' || str[i] == '>')) || (y > 1 && str[i] == '|')) {
                const char op[2] = {str[i], '\0'};
                ox_eprintf("tindle: too many %s in a row\n", op);
                return 1;
            }
            i += y;
        } else {
            i++;
        }
    }
    return 0;
}

// Puts one blank at position at of *out, releasing the old text.
bool insert_blank(char **out, size_t at)
{
    char *next = ox_strreplace(*out, " ", at, at);
    free(*out);
    *out = next;
    return next != nullptr;
}

char *spacer_after(const char *str)
{
    char *out = ox_strdup(str);
    if (out == nullptr)
        return nullptr;
    size_t i = 1;
    while (out[i]) {
        while (out[i] && inside(out, i))
            i++;
        if (ox_is_in("><|", out[i - 1])) {
            while (out[i] == out[i - 1])
                i++;
            if (!insert_blank(&out, i))
                return nullptr;
        }
        if (out[i])
            i++;
    }
    return out;
}

char *spacer_before(const char *str)
{
    char *out = ox_strdup(str);
    if (out == nullptr)
        return nullptr;
    size_t i = 0;
    while (out[i + 1]) {
        while (out[i + 1] && inside(out, i + 1))
            i++;
        if (!out[i + 1])
            break;
        if (ox_is_in("><|", out[i + 1])) {
            while (out[i] == ' ')
                i++;
            while (out[i] == out[i + 1])
                i++;
            if (!insert_blank(&out, i + 1))
                return nullptr;
        }
        i++;
    }
    return out;
}

void space_simplifier(char *str)
{
    size_t i = 0;
    while (str[i]) {
        while (str[i] && inside(str, i))
            i++;
        int y = 0;
        while (str[i + y] == ' ')
            y++;
        if (y > 1)
            ox_strshift(str + i, 1 - y);
        if (!str[i])
            break;
        i++;
    }
}

} // namespace

size_t seglen_quoted(const char *str, char c)
{
    size_t len = 0;
    size_t i = 0;
    while (str[i]) {
        while (str[i] && (str[i] == c || inside(str, i)))
            i++;
        if (str[i])
            len++;
        while (str[i] && (str[i] != c || inside(str, i)))
            i++;
    }
    return len;
}

std::vector<std::string> split_quoted(const char *s, char c, bool *ok)
{
    *ok = false;
    if (s == nullptr)
        return {};
    const size_t len = seglen_quoted(s, c);
    char **tab = static_cast<char **>(malloc((len + 1) * sizeof(char *)));
    if (tab == nullptr)
        return {};
    tab[len] = nullptr;
    return line_test::table(segsplitter(tab, len, s, c), ok);
}

std::string quote_remover(const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    char *str = buf.data();
    long start = -1;
    long stop = -1;
    long i = 0;
    while (str[i]) {
        if (str[i] == '\'' || str[i] == '"') {
            if (start == -1)
                start = i;
            else if (str[i] == str[start])
                stop = i;
        }
        if (stop != -1) {
            ox_strshift(str + start, -1);
            ox_strshift(str + stop - 1, -1);
            i = stop - 1;
            start = -1;
            stop = -1;
        } else {
            i++;
        }
    }
    return str;
}

int syntatic_verif(t_data *data, const char *str)
{
    if (quote_verif(str) || empty_verif(str) || pipe_is_alone(str) || special_char_dub(str)) {
        data->exit_code = 2;
        return 1;
    }
    return 0;
}

std::string normalizer(const char *str, bool *ok)
{
    *ok = false;
    char *out = nullptr;
    if (ox_str_is_empty(str)) {
        out = ox_strdup(" ");
    } else {
        char *temp = spacer_after(str);
        if (temp == nullptr)
            return {};
        out = spacer_before(temp);
        free(temp);
        if (out == nullptr)
            return {};
        space_simplifier(out);
        const size_t len = ox_strlen(out);
        if (len > 0 && out[len - 1] == ' ')
            out[len - 1] = '\0';
    }
    if (out == nullptr)
        return {};
    std::string result(out);
    free(out);
    *ok = true;
    return result;
}

std::string cut_redirections(const std::string &line, char op)
{
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    char *text = buf.data();
    bool ok = false;
    const std::vector<std::string> tab = split_quoted(text, ' ', &ok);
    size_t p = text[0] == ' ' ? 1 : 0;
    for (size_t i = 0; i < tab.size(); i++) {
        const size_t a = tab[i].size();
        if (tab[i][0] != op || i + 1 == tab.size()) {
            p += a + 1;
            continue;
        }
        const size_t b = tab[i + 1].size();
        if (p > 0) {
            ox_strshift(text + p - 1, -static_cast<int>(a + b + 2));
        } else {
            const size_t q = a + 1 + b;
            ox_strshift(text, -static_cast<int>(q + (text[q] != '\0')));
        }
        i++;
    }
    return text;
}

} // namespace line_ref

namespace line_test
{

std::vector<std::string> table(char **tab, bool *ok)
{
    std::vector<std::string> out;
    *ok = tab != nullptr;
    if (tab == nullptr)
        return out;
    for (size_t i = 0; tab[i] != nullptr; i++)
        out.emplace_back(tab[i]);
    ox_freer_tab(tab);
    return out;
}

std::string shown(const std::string &line)
{
    std::string out = "[";
    for (const char ch : line) {
        if (ch == '\t')
            out += "\\t";
        else if (ch == '\n')
            out += "\\n";
        else
            out += ch;
    }
    return out + "]";
}

} // namespace line_test
