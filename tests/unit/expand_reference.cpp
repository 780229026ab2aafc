/*
 * Replaces each $ reference outside single quotes by its value, going left to right through one
 * string. The position steps past each inserted value, so a $ in a value is not expanded, yet a
 * quote in a value counts for the text after it. An unset key gives nothing, and a $ with an empty
 * key stays.
 */
#include "expand_reference.h"

namespace
{

int quote_state(const std::string &str, size_t n)
{
    int simple_quoted = 0;
    int double_quoted = 0;

    for (size_t i = 0; i < str.size() && i < n; i++) {
        if (str[i] == '"' && simple_quoted == 0)
            double_quoted = !double_quoted;
        else if (str[i] == '\'' && double_quoted == 0)
            simple_quoted = !simple_quoted;
    }
    return simple_quoted + 2 * double_quoted;
}

// str starts at a '$'.
std::string reference_key(const std::string &str)
{
    if (str.compare(0, 2, "$$") == 0)
        return "$";
    if (str.size() == 1 || str[1] == ' ')
        return "";
    if (str[1] == '?')
        return "?";
    size_t i = 1;
    while (i < str.size() && str[i] != '$' && str[i] != ' ' && str[i] != '"')
        i++;
    return str.substr(1, i - 1);
}

std::string reference_value(const ExpandReferenceEnv &env, const std::string &key)
{
    if (key.empty())
        return "$";
    if (key == "?")
        return env.status;
    const auto found = env.vars.find(key);
    return found == env.vars.end() ? "" : found->second;
}

} // namespace

std::string expand_reference(const ExpandReferenceEnv &env, const std::string &word)
{
    std::string out = word;
    size_t i = 0;

    while (i < out.size()) {
        while (i < out.size() && quote_state(out, i) == 1)
            i++;
        // The quote state is not asked again between adjacent references: with Q=it's and
        // USER=bob, $Q$USER gives it'sbob although the value has just opened a single quote.
        while (i < out.size() && out[i] == '$') {
            const std::string key = reference_key(out.substr(i));
            const std::string value = reference_value(env, key);
            out = out.substr(0, i) + value + out.substr(i + 1 + key.size());
            i += value.size();
        }
        if (i < out.size())
            i++;
    }
    return out;
}
