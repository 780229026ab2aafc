#include <cstdlib>

#include "cmds.h"
#include "env.h"
#include "line.h"
#include "tindle.h"

namespace
{

const char g_dollar[] = "$";
const char g_empty[] = "";

// Result text that grows by appending; it also carries the quote state of
// the position right after what it holds.
struct s_buf {
    char *text;
    size_t len;
    size_t cap;
    int quote;
};

int ox_buf_push(s_buf *buf, char c)
{
    // Room for c and the terminator.
    if (ox_reserve(&buf->text, buf->len, &buf->cap, buf->len + 2) != 0)
        return 1;
    buf->text[buf->len++] = c;
    buf->quote = ox_quote_step(buf->quote, c);
    return 0;
}

int ox_buf_append(s_buf *buf, const char *str)
{
    for (size_t i = 0; str[i] != '\0'; i++) {
        if (ox_buf_push(buf, str[i]) != 0)
            return 1;
    }
    return 0;
}

// Key of the reference at str (a '$'): "$" for "$$", "" when nothing may
// follow, "?" for the status, else everything up to '$', blank, '"' or the
// end. Null, after the message, when memory runs out.
char *ox_get_key(const char *str)
{
    char *key;

    if (ox_strncmp(str, "$$", 2) == 0) {
        key = ox_strdup("$");
    } else if (ox_is_blank(str[1]) || str[1] == '\0') {
        key = ox_strdup("");
    } else if (str[1] == '?') {
        key = ox_strdup("?");
    } else {
        size_t i = 1;
        while (str[i] != '\0' && str[i] != '$' && !ox_is_blank(str[i]) && str[i] != '"')
            i++;
        key = ox_strndup(str + 1, i - 1);
    }
    if (key == nullptr)
        ox_malloc_failed();
    return key;
}

// Lent text that replaces the reference of key.
const char *ox_get_value(t_data *data, const char *key)
{
    if (key[0] == '\0')
        return g_dollar;
    if (ox_strcmp("?", key) == 0)
        return data->exit_code_str;
    const char *value = get_value_by_key(key, data->env);
    if (value == nullptr)
        return g_empty;
    return value;
}

// Outcomes of the expansion pass.
constexpr int kExpanded = 0;
constexpr int kNoMemory = 1; // its message is still to be written
constexpr int kGivenUp = 2;  // a key failed (its message is out) or a value is null

// One pass over str into buf. The quote state is carried along the result, so
// the bytes of an inserted value count for the rest of the word exactly as if
// the result were rescanned from its start; the value itself is never
// expanded. A '$' right after a value is expanded whatever the state.
int ox_expand_into(t_data *data, const char *str, s_buf *buf)
{
    size_t i = 0;

    while (str[i] != '\0') {
        while (str[i] != '\0' && buf->quote == 1) {
            if (ox_buf_push(buf, str[i++]) != 0)
                return kNoMemory;
        }
        while (str[i] == '$') {
            char *key = ox_get_key(str + i);
            if (key == nullptr)
                return kGivenUp;
            const char *value = ox_get_value(data, key);
            i += 1 + ox_strlen(key);
            free(key);
            if (value == nullptr)
                return kGivenUp;
            if (ox_buf_append(buf, value) != 0)
                return kNoMemory;
        }
        if (str[i] != '\0' && ox_buf_push(buf, str[i++]) != 0)
            return kNoMemory;
    }
    buf->text[buf->len] = '\0';
    return kExpanded;
}

} // namespace

char *ox_env_filler(t_data *data, const char *str)
{
    const size_t len = ox_strlen(str);
    s_buf buf = {static_cast<char *>(malloc(len + 1)), 0, len + 1, 0};

    if (buf.text == nullptr) {
        ox_malloc_failed();
        return nullptr;
    }
    const int outcome = ox_expand_into(data, str, &buf);
    if (outcome == kExpanded)
        return buf.text;
    free(buf.text);
    if (outcome == kNoMemory)
        ox_malloc_failed();
    return nullptr;
}

// A text that already says the status is kept: most lines leave it as the
// line before did.
int ox_gen_exit_code_var(t_data *data)
{
    if (data->exit_code_str != nullptr && ox_atoi(data->exit_code_str) == data->exit_code)
        return 0;
    char *str = ox_itoa(data->exit_code);

    if (str == nullptr) {
        ox_printf("tindle: malloc failed");
        return 1;
    }
    free(data->exit_code_str);
    data->exit_code_str = str;
    return 0;
}
