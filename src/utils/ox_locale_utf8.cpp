#include <cstdlib>

#include "tindle.h"

// The codeset of the first of LC_ALL, LC_CTYPE and LANG that is set, as the
// C library would take it: "C.UTF-8", "en_US.utf8", "de_DE.UTF-8@euro".
bool ox_locale_utf8(void)
{
    const char *const vars[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char *name = nullptr;
    for (const char *var : vars) {
        name = getenv(var);
        if (name != nullptr && *name != '\0')
            break;
    }
    const char *set = name != nullptr ? ox_strchr(name, '.') : nullptr;
    if (set == nullptr)
        return false;
    const char kUtf8[] = "utf8";
    size_t n = 0;
    for (const char *c = set + 1; *c != '\0' && *c != '@'; ++c) {
        if (*c == '-')
            continue;
        const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
        if (n >= sizeof kUtf8 - 1 || lower != kUtf8[n])
            return false;
        n++;
    }
    return n == sizeof kUtf8 - 1;
}
