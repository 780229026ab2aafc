/* A module that someone else put where the shell may look for its own: once
   loaded, it says so on standard error, with the effective user it ran as. */
#include <stdio.h>
#include <unistd.h>

__attribute__((constructor)) static void planted(void)
{
    char text[64];
    const int n = snprintf(text, sizeof text, "planted code ran, euid %d\n", (int)geteuid());
    if (n > 0 && write(2, text, (size_t)n) < 0)
        return;
}
