/*
 * Holds the one set of options, and writes the line echo and the prompt they ask for to standard
 * error.
 */
#include "options.h"

#include "reader.h"
#include "tindle.h"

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

void ox_echo_input(const char *line)
{
    if (g_options.verbose)
        ox_eprintf("%s\n", line);
}

int ox_prompts_on_stderr(void)
{
    // A script file or text is read from another descriptor than 0, so it gets no prompt.
    return g_options.interactive && !ox_interactive() && ox_script_fd() == 0;
}

void ox_prompt_on_stderr(const char *prompt)
{
    if (ox_prompts_on_stderr())
        ox_eprintf("%s", prompt);
}
