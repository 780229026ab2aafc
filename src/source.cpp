#include "source.h"

#include <unistd.h>

#include "edit.h"
#include "reader.h"
#include "tindle.h"

namespace
{

t_source g_source = {kSourceFd, 0, nullptr, 0, 0, 0, 0};

} // namespace

const t_source *ox_source(void)
{
    return &g_source;
}

void ox_source_set(const char *text, int fd, int terminal, int interactive, int echo)
{
    g_source.echo = echo;
    if (text != nullptr) {
        g_source = {kSourceText, kSourceTextFd, text, ox_strlen(text), 0, 0, echo};
        return;
    }
    // A script is read as a script, a terminal on standard input or not.
    if (fd != 0) {
        g_source = {kSourceFd, fd, nullptr, 0, 0, 0, echo};
        return;
    }
    // Readline's, until it turns out not to load.
    if (terminal) {
        g_source = {kSourceEditor, 0, nullptr, 0, 1, 1, echo};
        return;
    }
    g_source = {kSourceFd, 0, nullptr, 0, 0, interactive, echo};
}

void ox_source_editor(int loaded)
{
    if (g_source.reads_terminal)
        g_source.kind = loaded ? kSourceEditor : kSourceTerminal;
}

char *ox_source_line(const char *prompt)
{
    char *line;
    if (g_source.reads_terminal) {
        line = ox_edit_line(prompt);
    } else {
        if (g_source.prompts)
            ox_eprintf("%s", prompt);
        line = ox_read_line(g_source.fd);
    }
    if (line != nullptr && g_source.echo)
        ox_eprintf("%s\n", line);
    return line;
}

int ox_source_failed(void)
{
    // Readline's null is the end of the input.
    return g_source.kind == kSourceEditor ? 0 : ox_input_failed();
}

void ox_source_close(void)
{
    if (g_source.fd > 0)
        close(g_source.fd);
    g_source.fd = 0;
    ox_reader_close();
}
