/*
 * Writes an int in decimal to a heap string of its exact size, counting the digits first and then
 * filling them in from the right.
 */
#include "liboxx/liboxx.h"

#include <cstdlib>

namespace
{

size_t ox_nb_digit(int n)
{
    size_t count = 0;

    while (n != 0) {
        // Division truncates toward zero, so a negative n is counted without negating it, INT_MIN
        // included.
        n /= 10;
        count++;
    }
    return count;
}

} // namespace

char *ox_itoa(int n)
{
    // ox_nb_digit counts no digit for 0, so it is answered apart.
    if (n == 0)
        return ox_strdup("0");
    const size_t len = ox_nb_digit(n) + (n < 0);
    char *s = static_cast<char *>(malloc(len + 1));
    if (!s)
        return nullptr;
    s[len] = '\0';
    if (n < 0)
        s[0] = '-';
    // The magnitude of INT_MIN only fits unsigned.
    unsigned int m = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
    // For -42, len is 3: '2' goes to s[2], '4' to s[1], and s[0] keeps the sign.
    for (size_t i = len; m != 0; m /= 10)
        s[--i] = static_cast<char>('0' + m % 10);
    return s;
}
