// The line handler: one line through every stage, and the line's rules in
// one place (what a stage's verdict does to the status, the documents and
// the shell).
#include <cerrno>
#include <cstdlib>

#include "cmds.h"
#include "execution.h"
#include "line.h"
#include "process.h"
#include "redir.h"
#include "shell.h"
#include "terminal.h"

namespace
{

// The shell ends for a failure of its own.
int ox_line_failed(t_data *data)
{
    ox_fail(data);
    return kLineEndShell;
}

// A line rejected by a check gets 2. Its documents were not read; the shell
// goes on, so their lines must not be read as commands: they are read and
// dropped. The variant ends the shell instead.
int ox_line_rejected(t_data *data, char *line, bool documents)
{
    data->exit_code = kStatusRejected;
    if (ox_variant())
        return kLineEndShell;
    if (documents)
        ox_skip_heredocs(line);
    return kLineDone;
}

// The verdict of a redirection stage, for the line. kLineReady to go on.
int ox_redirection_verdict(t_data *data, t_line *run, int fd)
{
    switch (fd) {
    case kInterrupted:
        // Ctrl-C ended an open: the user gave the line up, documents and all.
        data->exit_code = kStatusInterrupted;
        return kLineDone;
    case kRejected:
        return ox_line_rejected(data, run->clean, true);
    case kDocFailed:
        // Its documents are read and dropped; its command is not run.
        data->exit_code = kStatusFailure;
        return ox_variant() ? kLineEndShell : kLineDone;
    default:
        return kLineReady;
    }
}

// A group runs its pipeline in a child copy of the shell, so that what it
// changes (cd, export, exit) stays there; its redirections and documents
// were read here, so that the shell's input goes on from the right place.
// At a terminal the copy leads the line's group, and its programs join it:
// the keys reach them all. The group's status is the child's.
void ox_run_group(t_data *data, t_line *run)
{
    ox_terminal_line_begin();
    const t_child copy = {kStdin, kStdout, nullptr, nullptr, nullptr, ox_terminal_line_group()};
    const pid_t pid = ox_fork(&copy, kFork, nullptr);
    if (pid == -1) {
        ox_eprintf("tindle: fork failed: %s\n", ox_strerror(errno));
        data->exit_code = kStatusFailure;
        return;
    }
    // In the child: runs the pipeline and ends; never back into the read loop.
    if (pid == 0) {
        ox_child_keys_default();
        ox_terminal_own_group();
        ox_cmds_executor(data, run->cmds);
        ox_line_release(run);
        ox_child_exit(data->exit_code);
    }
    const int status = ox_wait(pid);
    ox_terminal_line_end(status);
    data->exit_code = status == -1 ? kStatusFailure : ox_wait_status(status);
}

} // namespace

int ox_line_prepare(t_data *data, char *line, t_line *run)
{
    *run = {nullptr, kStdin, kStdout, nullptr, 0};
    // Groups inside a group hold the same pipeline: one child runs them all.
    const int group = ox_group_open(line);
    if (group == kGroupNoMemory)
        return ox_line_failed(data);
    // A line that fails the syntax check ends the shell, the variant's too;
    // nothing of it was read, documents included. So does a group whose
    // pipeline ends with a pipe, which would fail it as a line of its own
    // (a redirection after the group gave that pipe a command).
    if (ox_syntatic_verif(data, line) != 0 || (group == kGroupPipeLast && ox_pipe_alone())) {
        ox_line_rejected(data, line, false);
        return kLineEndShell;
    }
    run->group = group != kGroupNone;
    run->clean = ox_normalizer(line);
    if (run->clean == nullptr)
        return ox_line_failed(data);
    run->outfile = ox_outfile(data, run->clean);
    int verdict = ox_redirection_verdict(data, run, run->outfile);
    if (verdict != kLineReady) {
        run->outfile = kNoFd;
        return verdict;
    }
    run->infile = ox_infile(data, run->clean);
    verdict = ox_redirection_verdict(data, run, run->infile);
    if (verdict != kLineReady) {
        run->infile = kNoFd;
        return verdict;
    }
    if (ox_gen_exit_code_var(data) != 0)
        return ox_line_failed(data);
    run->cmds = ox_parse_cmds(data, run->clean, run->infile, run->outfile);
    if (run->cmds == nullptr)
        return ox_line_failed(data);
    // A line of redirections alone runs nothing, but one that failed is no
    // success either.
    if (*run->cmds == nullptr && (run->infile == kNoFd || run->outfile == kNoFd))
        data->exit_code = kStatusFailure;
    // The list holds them now.
    run->infile = kNoFd;
    run->outfile = kNoFd;
    return kLineReady;
}

void ox_line_release(t_line *run)
{
    // The list closes the descriptors it holds; the rest are closed here.
    if (run->cmds != nullptr) {
        ox_lstclear(run->cmds, ox_cmddel);
        free(run->cmds);
        run->cmds = nullptr;
    }
    ox_close_line_fd(&run->infile);
    ox_close_line_fd(&run->outfile);
    free(run->clean);
    run->clean = nullptr;
}

int ox_tindle(t_data *data, char *line)
{
    t_line run;
    int verdict = ox_line_prepare(data, line, &run);
    if (verdict == kLineReady && run.group)
        ox_run_group(data, &run);
    else if (verdict == kLineReady && ox_cmds_executor(data, run.cmds) != 0)
        verdict = kLineEndShell;
    // The one way out.
    ox_line_release(&run);
    return verdict == kLineEndShell ? 1 : 0;
}
