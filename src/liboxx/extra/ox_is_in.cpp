#include "liboxx/liboxx.h"

int ox_is_in(const char *str, char c)
{
    // ox_strchr would find the terminator itself.
    return c != '\0' && ox_strchr(str, c) != nullptr;
}
