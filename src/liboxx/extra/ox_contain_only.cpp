/*
 * Tests whether a string holds nothing but one character, or nothing but characters of a set; an
 * empty string passes both tests.
 */
#include "liboxx/liboxx.h"

int ox_contain_only(const char *str, char c)
{
    for (; *str; str++) {
        if (*str != c)
            return 0;
    }
    return 1;
}

int ox_contain_only_str(const char *str, const char *to_find)
{
    for (; *str; str++) {
        if (!ox_is_in(to_find, *str))
            return 0;
    }
    return 1;
}
