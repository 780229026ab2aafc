// The variant build: the one source compiled a second time, with
// TINDLE_VARIANT defined, for tindle-variant.
#include "tindle.h"

namespace
{

#ifdef TINDLE_VARIANT
constexpr bool kVariant = true;
#else
constexpr bool kVariant = false;
#endif

} // namespace

bool ox_variant(void)
{
    return kVariant;
}
