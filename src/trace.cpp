// -x: each command's words, as they will run, to standard error, quoted as
// bash quotes them so that a reader can tell the words apart.
#include "execution.h"
#include "options.h"

namespace
{

// A byte that a shell would read as more than itself: a single-quoted word.
bool ox_is_meta(const char *word, size_t i)
{
    const char c = word[i];
    if (ox_is_in(" \t\n'\"\\|&;()<>!{}*[?]^$`", c))
        return true;
    if (c == '~')
        return i == 0 || word[i - 1] == '=' || word[i - 1] == ':';
    return c == '#' && i == 0;
}

bool ox_is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

void ox_add(t_ox_out *out, const char *s)
{
    ox_out_add(out, s, ox_strlen(s));
}

// 'word', with each single quote as '\''.
void ox_single_quoted(t_ox_out *out, const char *word)
{
    ox_add(out, "'");
    for (const char *c = word; *c != '\0'; c++) {
        if (*c == '\'')
            ox_add(out, "'\\''");
        else
            ox_out_add(out, c, 1);
    }
    ox_add(out, "'");
}

// $'word', with the control bytes as escapes.
void ox_ansi_quoted(t_ox_out *out, const char *word)
{
    constexpr const char *kNamed[] = {"\\a", "\\b", nullptr, "\\n", "\\v", "\\f", "\\r"};
    ox_add(out, "$'");
    for (const char *c = word; *c != '\0'; c++) {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (!ox_is_control(b)) {
            ox_out_add(out, c, 1);
        } else if (b >= 7 && b <= 13 && kNamed[b - 7] != nullptr) {
            ox_add(out, kNamed[b - 7]);
        } else if (b == 27) {
            ox_add(out, "\\E");
        } else {
            const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)),
                                  static_cast<char>('0' + ((b >> 3) & 7)),
                                  static_cast<char>('0' + (b & 7))};
            ox_out_add(out, octal, sizeof octal);
        }
    }
    ox_add(out, "'");
}

void ox_trace_word(t_ox_out *out, const char *word)
{
    bool meta = false;
    bool control = false;
    for (size_t i = 0; word[i] != '\0'; i++) {
        meta = meta || ox_is_meta(word, i);
        control = control || ox_is_control(static_cast<unsigned char>(word[i]));
    }
    if (word[0] == '\0' || meta)
        ox_single_quoted(out, word);
    else if (control)
        ox_ansi_quoted(out, word);
    else
        ox_add(out, word);
}

} // namespace

void ox_trace(char *const *args)
{
    if (!ox_options()->xtrace || args == nullptr || args[0] == nullptr)
        return;
    char buf[kOxOutSize];
    t_ox_out out;
    ox_out_start(&out, 2, buf, sizeof buf);
    ox_add(&out, "+");
    for (size_t i = 0; args[i] != nullptr; i++) {
        ox_add(&out, " ");
        ox_trace_word(&out, args[i]);
    }
    ox_add(&out, "\n");
    ox_out_flush(&out);
}
