// The signals that stop a grading (SIGINT, SIGTERM, SIGHUP, SIGQUIT), installed once by the
// program's main. Every runner of the process watches one descriptor that turns readable when
// such a signal came, so that any number of runners, each in a thread of its own, stop their
// runs at once.
#pragma once

#include <string>

namespace cases {

// From here on those signals, unless the caller ignores them (as nohup does SIGHUP), stop the
// grading instead of the process. Also ignores SIGPIPE, so that a closed report is a failed write
// and not a silent death that leaves the scratch space behind, and puts SIGCHLD back at its
// default: an inherited SIG_IGN lets the kernel reap runs before their status is read.
void install_interrupt_handling();

// Readable once an interrupt came (and stays so); -1 before install_interrupt_handling.
int interrupt_descriptor();

// The signal that interrupted the grading, or 0.
int interrupting_signal();

} // namespace cases
