/*
 * Keeps a nonzero status as it is; exit_code_str is not refreshed here.
 */
#include "tindle.h"

void ox_fail(t_data *data)
{
    if (data->exit_code == 0)
        data->exit_code = kStatusFailure;
}
