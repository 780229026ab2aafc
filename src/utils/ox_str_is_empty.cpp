#include "line.h"

// Blank means the space only: a tab makes the text non-empty.
int ox_str_is_empty(const char *str)
{
    size_t i = 0;

    while (ox_is_blank(str[i]))
        i++;
    return str[i] == '\0';
}
