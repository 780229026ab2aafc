#include "options.h"

namespace
{

t_options g_options = {0, 0, 0, 0, 0};

} // namespace

const t_options *ox_options(void)
{
    return &g_options;
}

t_options *ox_options_edit(void)
{
    return &g_options;
}
