/*
 * Joins two or more strings into one heap string by repeated ox_strjoin, freeing each intermediate
 * result as the next replaces it.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

char *ox_strmerger(size_t arg_len, ...)
{
    va_list va;

    if (arg_len < 2)
        return nullptr;
    va_start(va, arg_len);
    const char *first = va_arg(va, const char *);
    const char *second = va_arg(va, const char *);
    char *result = ox_strjoin(first, second);
    // A null operand or a failed allocation makes result null and ends the loop; the previous
    // result is already freed, so nothing leaks.
    for (size_t i = 2; i < arg_len && result; i++) {
        char *next = ox_strjoin(result, va_arg(va, const char *));
        free(result);
        result = next;
    }
    va_end(va);
    return result;
}
