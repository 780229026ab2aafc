/*
 * Only prints: control returns to the caller, which handles the failure itself.
 */
#include "tindle.h"

void ox_malloc_failed(void)
{
    ox_eprintf("tindle: malloc failed\n");
}
