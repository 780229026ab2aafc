/*
 * Quoting questions go through quote_state, which rereads the line from the start, so the helpers
 * keep nothing between calls. pieces cuts at one separator, tokens parts words from operator runs,
 * and joined puts words back with single blanks; splitting, checking, normalizing and cutting are
 * built from these. quote_remover stands apart and pairs quotes by searching forward. Only ' ' is
 * a blank here: a tab is ordinary text.
 */
#include "line_reference.h"

#include <unistd.h>

#include <cstdlib>

#include "messages.h"
#include "visible.h"

namespace line_ref
{
namespace
{

bool is_quote(char c)
{
    return c == '\'' || c == '"';
}

bool is_operator(char c)
{
    return c == '|' || c == '<' || c == '>';
}

// An opening quote counts as outside and its closing quote as inside, since the state is taken
// before character i: for 'a' the answers are true, false, false.
bool outside(const std::string &line, size_t i)
{
    return quote_state(line, i) == 0;
}

bool blank_only(const std::string &line)
{
    return line.find_first_not_of(' ') == std::string::npos;
}

std::string joined(const std::vector<std::string> &words)
{
    std::string out;
    for (const std::string &word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The pieces between separators outside quotes, empty ones included.
std::vector<std::string> pieces(const std::string &line, char c)
{
    // Starting with one piece makes n separators give n + 1 pieces, so "|a" yields an empty piece
    // and "a".
    std::vector<std::string> out(1);
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == c && outside(line, i))
            out.emplace_back();
        else
            out.back() += line[i];
    }
    return out;
}

void say(const std::string &message)
{
    const ssize_t n = write(2, message.data(), message.size());
    (void)n;
}

// Words and operator runs outside quotes; blanks outside quotes part them.
std::vector<std::string> tokens(const std::string &line)
{
    std::vector<std::string> out;
    std::string word;
    bool word_is_run = false;
    auto flush = [&] {
        if (!word.empty())
            out.push_back(word);
        word.clear();
    };
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        const bool out_of_quotes = outside(line, i);
        if (out_of_quotes && c == ' ') {
            flush();
            continue;
        }
        const bool run = out_of_quotes && is_operator(c);
        // A run holds one kind of operator: "<<" stays whole, "<>" becomes two tokens. After a
        // blank, word is empty and word[0] is the terminator, so the flush adds nothing.
        if (run != word_is_run || (run && word[0] != c))
            flush();
        word += c;
        word_is_run = run;
    }
    flush();
    return out;
}

} // namespace

int quote_state(const std::string &line, size_t n)
{
    int state = 0;
    for (size_t i = 0; i < n && i < line.size(); i++) {
        const char c = line[i];
        if (state == 0 && is_quote(c))
            state = c == '\'' ? 1 : 2;
        else if ((state == 1 && c == '\'') || (state == 2 && c == '"'))
            state = 0;
    }
    return state;
}

size_t seglen_quoted(const char *str, char c)
{
    return split_quoted(str, c).size();
}

std::vector<std::string> split_quoted(const char *s, char c)
{
    std::vector<std::string> out;
    for (const std::string &piece : pieces(s, c)) {
        // A pair of quotes with nothing between them is still two characters, so it is kept.
        if (!piece.empty())
            out.push_back(piece);
    }
    return out;
}

// A quote opens a pair with the next quote of its kind; one that has none
// stays, and so does everything after it.
std::string quote_remover(const std::string &str)
{
    std::string out;
    for (size_t i = 0; i < str.size();) {
        // Ordinary characters set close to i. The other kind of quote inside a pair is copied as
        // text: 'a"'b"c" becomes a"bc.
        const size_t close = is_quote(str[i]) ? str.find(str[i], i + 1) : i;
        if (close == std::string::npos)
            return out + str.substr(i);
        if (close == i) {
            out += str[i++];
            continue;
        }
        out += str.substr(i + 1, close - i - 1);
        i = close + 1;
    }
    return out;
}

int syntatic_verif(t_data *data, const char *str)
{
    const std::string line = str;
    bool refused = false;

    // The checks stop at the first refusal, so at most one message is written; a blank line is
    // refused silently.
    if (quote_state(line, line.size()) != 0) {
        say(msg::kQuote);
        refused = true;
    } else if (blank_only(line)) {
        refused = true;
    } else {
        for (const std::string &command : pieces(line, '|')) {
            // The empty pieces matter here: "| cat", "cat |" and "a||b" each leave a blank
            // command.
            if (blank_only(command)) {
                say(msg::kPipe);
                refused = true;
                break;
            }
        }
    }
    for (size_t i = 0; !refused && i < line.size(); i++) {
        if (!is_operator(line[i]) || !outside(line, i))
            continue;
        size_t run = 1;
        while (i + run < line.size() && line[i + run] == line[i])
            run++;
        // One '|' or two of '<' or '>' may stand together, so ">>" passes and ">>>" is refused.
        if (run > (line[i] == '|' ? 1u : 2u)) {
            say(msg::too_many(line[i]));
            refused = true;
        }
        // The loop's own i++ then lands just past the run.
        i += run - 1;
    }
    // The status of a refused line is the line handler's business.
    (void)data;
    return refused ? 1 : 0;
}

std::string normalizer(const char *str)
{
    const std::string line = str;
    if (blank_only(line))
        return " ";
    // One leading blank survives and trailing ones go: "  a>b  " becomes " a > b".
    return (line[0] == ' ' ? " " : "") + joined(tokens(line));
}

std::string cut_redirections(const std::string &line, char op)
{
    const std::vector<std::string> words = split_quoted(line.c_str(), ' ');
    std::vector<std::string> kept;
    bool cut = false;
    for (size_t i = 0; i < words.size(); i++) {
        // The first character decides, so '>' also takes ">>", while a quoted ">" starts with its
        // quote and stays. An operator with no word after it is kept.
        if (words[i][0] == op && i + 1 < words.size()) {
            cut = true;
            i++;
        } else {
            kept.push_back(words[i]);
        }
    }
    // Returning the line itself keeps a lone " ", which rebuilding from its empty word list would
    // lose.
    if (!cut)
        return line;
    // A leading blank stays in front of the first word that is left.
    return (line[0] == ' ' && !kept.empty() ? " " : "") + joined(kept);
}

} // namespace line_ref

namespace line_test
{

// Takes ownership of the strings and the array, so the caller must not use tab afterwards.
std::vector<std::string> table(char **tab, bool *ok)
{
    std::vector<std::string> out;
    *ok = tab != nullptr;
    if (tab == nullptr)
        return out;
    for (size_t i = 0; tab[i] != nullptr; i++) {
        out.emplace_back(tab[i]);
        free(tab[i]);
    }
    free(static_cast<void *>(tab));
    return out;
}

std::string shown(const std::string &line)
{
    return "[" + text::visible(line) + "]";
}

} // namespace line_test
