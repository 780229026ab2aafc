/*
 * Accepts ASCII letters and digits whatever the locale, and returns 0 or 1.
 */
#include "liboxx/liboxx.h"

int ox_isalnum(int c)
{
    return ox_isdigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
