/*
 * Accepts '0' to '9' alone; a negative value from a signed char gives 0.
 */
#include "liboxx/liboxx.h"

int ox_isdigit(int c)
{
    return c >= '0' && c <= '9';
}
