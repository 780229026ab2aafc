// Output that must not block the shell: what the shell writes for a
// command that reads it only later (a built-in's output into the next
// command, a here-document). A sink starts as a pipe, so that a program
// that tells a pipe from a file sees a pipe for all that fits one; when the
// pipe is full it grows, once, up to kSinkPipeMax, and past that the data
// move into an anonymous memory file that takes the pipe's write end's
// place. The writer never waits for a reader that starts after it.
#pragma once

#include <cstddef>

#include "tindle.h"

// The most a pipe is asked to hold before a memory file is used instead.
constexpr int kSinkPipeMax = 1 << 20;

struct s_sink {
    int write_fd;  // where the writer writes: the pipe's write end (non-blocking), then the memory
                   // file
    int read_fd;   // the pipe's read end; kNoFd once the data are in the memory file
    int grown;     // the pipe was asked to grow
    int in_memory; // the data are in the memory file
    int error;     // errno of the first failure: the data cannot be had whole
};
typedef s_sink t_sink;

// Opens a sink, with a memory file named name once one is needed. When no
// pipe can be had it starts in a memory file if in_memory_at_once, else
// fails. 0, or the errno. The sink is the open one until handed over or
// closed: a writer towards its write end goes through it.
int ox_sink_open(t_sink *sink, const char *name, int in_memory_at_once);
// Points the shell's writer (liboxx), once started, at the open sink when
// it writes to the sink's descriptor: its bytes then go through the sink.
void ox_sink_writer(t_ox_out *out);
// Ends the writing (the writer has written out): the descriptor a reader
// reads the data from, from their start; the write end is closed. kNoFd,
// with everything closed, when the data could not be had whole.
int ox_sink_hand_over(t_sink *sink);
// Drops the sink and what it holds.
void ox_sink_close(t_sink *sink);
