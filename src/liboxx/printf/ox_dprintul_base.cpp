/*
 * Writes an unsigned number in the base whose digits are given, most significant digit first, and
 * returns the digit count.
 */
#include "liboxx/liboxx.h"

namespace
{

bool ox_isdup(const char *base)
{
    for (size_t i = 0; base[i]; i++) {
        for (size_t j = i + 1; base[j]; j++) {
            if (base[i] == base[j])
                return true;
        }
    }
    return false;
}

unsigned long long ox_base_size(const char *base)
{
    const size_t len = ox_strlen(base);

    // A base needs at least two digits, all different; 0 marks one refused.
    if (len < 2 || ox_isdup(base))
        return 0;
    return len;
}

// One more than the digit count; 2 for zero, which still has one digit.
int ox_str_size(unsigned long long n, unsigned long long size)
{
    int count = 1;

    if (n == 0)
        return 2;
    while (n != 0) {
        n /= size;
        count++;
    }
    return count;
}

} // namespace

int ox_dprintul_base(t_ox_out *out, unsigned long long n, const char *base)
{
    if (!base)
        return -1;
    const unsigned long long size = ox_base_size(base);
    if (size == 0)
        return -1;
    if (n > size - 1) {
        // The higher digits go out first: 255 in base 16 recurses with 15, which writes f, then
        // base[15] adds the second f.
        ox_dprintul_base(out, n / size, base);
        ox_putchar_fd_p(out, base[n % size]);
    } else {
        ox_putchar_fd_p(out, base[n]);
    }
    return ox_str_size(n, size) - 1;
}
