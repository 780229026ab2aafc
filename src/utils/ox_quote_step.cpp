/*
 * Toggles a quote's own bit by xor, unless the other kind is open.
 */
#include "line.h"

int ox_quote_step(int state, char c)
{
    if (c == '"' && state != 1)
        return state ^ 2;
    if (c == '\'' && state != 2)
        return state ^ 1;
    return state;
}
