// The programs make-intro runs, and the signals that stop it. Once
// catch_stop_signals() is called, SIGINT, SIGTERM and SIGHUP do not end
// make-intro at once: the program running (with everything it started, in a
// process group of its own) gets the same signal and is waited for, and the
// run then stops by throwing Stopped at its next step, so that what it holds
// (folder locks, temporary folders) is given back after its children are gone.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace makeintro {

void catch_stop_signals();

// The stop signal that came, or 0.
int stop_signal();

struct Stopped : std::runtime_error {
  explicit Stopped(int by);
  int signal;
};

// Throws Stopped when a stop signal came.
void throw_if_stopped();

// Runs `argv` with stdout and stderr appended to `log` and no input; returns
// its exit code (or 128 + the signal that ended it). Throws Stopped when a
// stop signal came while it ran (once it has ended).
int run_logged(const std::vector<std::string>& argv, const std::string& log);

}  // namespace makeintro
