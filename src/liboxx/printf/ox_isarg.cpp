#include "liboxx/liboxx.h"

int ox_isarg(int c)
{
    // The terminator matches too, so that "%12" at the end of a format is closed.
    return ox_strchr("cspdiuxX%S", c) != nullptr;
}
