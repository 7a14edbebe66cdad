// The adapter's optional parts, a window and PNG screenshots: how a program
// asks for them, and how the environment does.
//
//   PCEMU_DISPLAY=window        show the screen in a window while the program
//                               runs; the retrace then follows real time
//   PCEMU_DISPLAY=window-pause  the same, and wait for a key before each mode
//                               set that leaves a mode-13h picture, and at the
//                               end of a run that ends in mode 13h
//   PCEMU_DISPLAY=headless      no window (the same as leaving it unset)
//   PCEMU_SCREENSHOTS=<dir>     a PNG of the screen before each mode set and
//                               at the end of the run, in <dir> (made if need
//                               be, one folder at a time, never through a
//                               link another user planted in a shared
//                               folder), named so that one run's files sort
//                               in the order they were taken
//   PCEMU_INPUT=<file>          play the input script <file> (input_script.h):
//                               keys, typed text and mouse events at the
//                               frames it names; a script that cannot be read
//                               or understood ends the run at once
//                               (RunEnded, run_ended.h): a `pcemu:` line and
//                               exit status 2 in a program
//   PCEMU_RECORD=<file>         write every key and mouse event the machine
//                               receives (from the window, or a script) to
//                               <file> as a script, when the run ends
//   PCEMU_SOUND=<file>          write the speaker's sound (speaker.h) of the
//                               whole run to <file> as a WAV file, mono,
//                               16-bit, 44,100 samples a second, replaced
//                               whole when the run ends; the same samples
//                               on every run of the same input
//
// A PCEMU_SOUND file that cannot be written (a folder, a file the user may
// not write, a folder that does not exist) is a `pcemu:` line at the start;
// one that fails later is a line when it does. Either way the run goes on
// without the file, and its exit status is its own: sound is never what
// fails a run. In a window the speaker is heard as well (pc/window); no
// sound device there is a `pcemu:` line and a silent run.
//
// A screenshot (of PCEMU_SCREENSHOTS or of a script's `screenshot` line) or a
// recording that cannot be written, or a PCEMU_SCREENSHOTS folder that
// cannot be had, is a `pcemu:` line when it happens; the run goes on and
// fails at its end (Machine::output_failed): a program that would have ended
// with 0 ends with kOutputFailedStatus.
//
// All are read when the default machine is first made, so they work for any
// program linked with `pc_view`, whatever its own code does.
//
// The window needs SDL2 and the PNG files libpng, so each lives in a library
// of its own (pc/window, pc/png) that hands its entry point to this core when
// it is linked into a program; `pc_view` links whichever of them the build
// has. Without them the calls below report failure and runs stay headless.
#pragma once

#include <memory>
#include <string>

#include "pc/display.h"
#include "pc/machine.h"

namespace pc {

struct WindowOptions {
  bool pause = false;  // the waits of PCEMU_DISPLAY=window-pause
};

// Closing the window asks the program to quit (keys.h): pc::quit_requested()
// and an Esc key. A program that has not ended kQuitGraceFrames later is
// ended the way an interrupt from the keyboard would end it: by RunEnded
// (run_ended.h) with kWindowClosedStatus, and it then ends with the
// end-of-run screenshot taken. A PCEMU_INPUT
// script that cannot be read or has a line not understood ends it with
// kBadInputScriptStatus.

// On the default machine (defined with it, default_machine.cpp). open_window is true when a window
// is open afterwards (one already open is kept); otherwise error, if given, says why.
bool open_window(const WindowOptions& options = {}, std::string* error = nullptr);
void close_window();
bool window_is_open();
// Writes what the screen shows now, through the DAC, as a PNG file; a file
// already there is replaced whole or not at all. False when no file was
// written.
bool save_screenshot(const char* path);

// The same on any machine.
bool open_window(Machine& m, const WindowOptions& options, std::string* error);
void close_window(Machine& m);
bool save_screenshot(const Machine& m, const char* path);

// Reads the settings above and attaches what they ask for; what cannot be
// had is reported on standard error and the run goes on (failing at its end
// when screenshots were asked for), except for a bad input script, which
// throws RunEnded (RunEndReason::bad_input_script).
void apply_environment(Machine& m);

// Entry points of the optional libraries, handed over when they are linked.
using WindowOpener = std::unique_ptr<Display> (*)(Machine& m, const WindowOptions& options,
                                                  std::string& error);
// Makes the sink of PCEMU_SOUND for `path`; null, with `why`, when it cannot.
using SoundFileOpener = std::unique_ptr<SoundSink> (*)(const char* path, std::string& why);
void provide_sound_file(SoundFileOpener opener);
void provide_window(WindowOpener opener);
void provide_screenshot_writer(ScreenshotWriter writer);

}  // namespace pc
