#include "liboxx/liboxx.h"

// The C locale's white space: ' ', '\t', '\n', '\v', '\f', '\r'.
int ox_isspace(int c)
{
    return c == ' ' || static_cast<unsigned>(c) - '\t' < 5;
}
