// How the emulated PC ends a run that cannot go on: the program waits for
// input that can never come (machine.h), the input script it was given
// cannot be used (devices.h), or it was asked to quit (its window closed, a
// script's quit line) and did not end within kQuitGraceFrames (keys.h).
//
// The machine throws RunEnded from the call that found the run over, so that
// whatever drives the library (a program's main, the Python module, a test)
// decides what becomes of it; the library never ends the process itself.
// The machine is left as the run left it; reset() starts a new one.
//
// A program hands its body to run_program, which turns the exception into
// the end every program of the kit has: the run's line on standard error and
// its exit status, returned for main to return. Before it returns, the run
// is ended (the end-of-run screenshot taken, a recording saved), so that a
// failure to write either fails the program too. A program that lets
// RunEnded escape main is terminated instead, without either.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace pc {

// The exit statuses of the three.
inline constexpr int kInputEndedStatus = 3;
inline constexpr int kBadInputScriptStatus = 2;
// As a program interrupted from the keyboard ends.
inline constexpr int kWindowClosedStatus = 130;
// A run that would have ended with 0, had a screenshot or the recording it
// was asked for not failed (Machine::output_failed).
inline constexpr int kOutputFailedStatus = 4;

enum class RunEndReason { input_ended, bad_input_script, window_closed };

class RunEnded final : public std::runtime_error {
 public:
  // `message` says why, without the `pcemu:` of the line a program prints.
  RunEnded(RunEndReason reason, const std::string& message)
      : std::runtime_error(message), reason_(reason) {}

  RunEndReason reason() const { return reason_; }
  // The exit status a program ends with.
  int status() const {
    switch (reason_) {
      case RunEndReason::input_ended:
        return kInputEndedStatus;
      case RunEndReason::bad_input_script:
        return kBadInputScriptStatus;
      case RunEndReason::window_closed:
        break;
    }
    return kWindowClosedStatus;
  }
  // Whether a program says why on standard error. Closing the window is the
  // user's own doing, and ends the program as quietly as an interrupt from
  // the keyboard would.
  bool reported() const { return reason_ != RunEndReason::window_closed; }

 private:
  RunEndReason reason_;
};

// body's result; or, when the machine ends the run, the `pcemu:` line on
// standard error (when reported) and the run's status. Then the default
// machine's run is ended (Machine::end_run), and a status of 0 becomes
// kOutputFailedStatus when an output of the run could not be written.
int run_program(const std::function<int()>& body);

}  // namespace pc
