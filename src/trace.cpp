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

// The length of the character at s when bash writes it as it is: printable
// ASCII, and in a UTF-8 locale a well-formed character but the C1 controls,
// the line and paragraph separators and the noncharacters, which the C
// library prints none of. 0 for a byte to be written as an escape.
size_t ox_printable(const char *s, bool utf8)
{
    const unsigned char b = static_cast<unsigned char>(*s);
    if (b < 0x80)
        return b >= 0x20 && b != 0x7f;
    unsigned code = 0;
    const size_t len = utf8 ? ox_utf8_char(s, &code) : 0;
    if (code < 0xa0 || code == 0x2028 || code == 0x2029 || (code >= 0xfdd0 && code <= 0xfdef) ||
        (code & 0xfffe) == 0xfffe)
        return 0;
    return len;
}

void ox_add(t_ox_out *out, const char *s)
{
    ox_out_add(out, s, ox_strlen(s));
}

// 'word', with each single quote as '\''; a lone quote is \'.
void ox_single_quoted(t_ox_out *out, const char *word)
{
    if (word[0] == '\'' && word[1] == '\0') {
        ox_add(out, "\\'");
        return;
    }
    ox_add(out, "'");
    for (const char *c = word; *c != '\0'; c++) {
        if (*c == '\'')
            ox_add(out, "'\\''");
        else
            ox_out_add(out, c, 1);
    }
    ox_add(out, "'");
}

// $'word', with the bytes of what is not printable as escapes.
void ox_ansi_quoted(t_ox_out *out, const char *word, bool utf8)
{
    constexpr const char *kNamed[] = {"\\a", "\\b", nullptr, "\\n", "\\v", "\\f", "\\r"};
    ox_add(out, "$'");
    for (const char *c = word; *c != '\0';) {
        const unsigned char b = static_cast<unsigned char>(*c);
        const size_t len = ox_printable(c, utf8);
        if (len != 0) {
            ox_out_add(out, c, len);
            c += len;
            continue;
        }
        if (b >= 7 && b <= 13 && kNamed[b - 7] != nullptr) {
            ox_add(out, kNamed[b - 7]);
        } else if (b == 27) {
            ox_add(out, "\\E");
        } else {
            const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)),
                                  static_cast<char>('0' + ((b >> 3) & 7)),
                                  static_cast<char>('0' + (b & 7))};
            ox_out_add(out, octal, sizeof octal);
        }
        c++;
    }
    ox_add(out, "'");
}

// As bash: a word with a metacharacter is single-quoted whatever else it
// holds; one with something not printable is written $'...'.
void ox_trace_word(t_ox_out *out, const char *word, bool utf8)
{
    bool meta = false;
    bool escapes = false;
    for (size_t i = 0; word[i] != '\0';) {
        meta = meta || ox_is_meta(word, i);
        const size_t len = ox_printable(word + i, utf8);
        escapes = escapes || len == 0;
        i += len != 0 ? len : 1;
    }
    if (word[0] == '\0' || meta)
        ox_single_quoted(out, word);
    else if (escapes)
        ox_ansi_quoted(out, word, utf8);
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
    const bool utf8 = ox_locale_utf8();
    ox_add(&out, "+");
    for (size_t i = 0; args[i] != nullptr; i++) {
        ox_add(&out, " ");
        ox_trace_word(&out, args[i], utf8);
    }
    ox_add(&out, "\n");
    ox_out_flush(&out);
}
