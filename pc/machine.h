// The emulated PC as the kit's programs see it: one VGA card and its video
// BIOS, the keyboard and its BIOS, the mouse driver, the BIOS clock, the
// timer chip's speaker channel, the processor state the library can
// observe, and the displays that show the card's picture.
//
// The machine is global, as a real PC's is: machine() is the default
// instance that the library's routines use. It is made on first use and then
// takes its display and input settings from the environment (devices.h).
// Tests call machine().reset() to start from power-on, or make a Machine of
// their own to drive directly. Everything a display shows (display memory,
// DAC, mode, mouse cursor) lives here, so a window or a screenshot reads it
// without involving the library.
//
// Input. Keys and mouse reports reach the machine through feed(), from the
// window as they happen or from an input script (input_script.h) at the
// frames it names. Frames are counted as the program sees retraces begin;
// scripted events are fed at the start of their frame, before the window
// shows it. A key goes through the keyboard controller, whose IRQ 1 is
// handled at once by the keyboard BIOS (or by a handler the program put in
// its place). While interrupts are disabled (cli) the IRQ waits: the byte
// stays in the controller for the program to read from port 60h, and what
// is still waiting once interrupts are enabled again is handled at the next
// keyboard port read, interrupt 16h call or retrace.
//
// When input has ended. Headless, input can only come from a script, and it
// has ended once the script is played through (at once without a script). A
// program that then waits for a key (interrupt 16h, AH=00h or 10h) would wait
// forever, so the run ends: the call throws RunEnded (run_ended.h) with
// RunEndReason::input_ended. A program's run_program turns it into a
// `pcemu:` line on standard error and exit status kInputEndedStatus, through
// the normal exit, so the end-of-run screenshot is taken and a recording is
// saved. A program that takes input in any other way (16h AH=01h/11h, the
// mouse driver's position, buttons or motion, port 60h or 64h, a keyboard
// handler of its own) runs on for kPollingGraceFrames frames after its input
// ended (counted from the first frame that begins once both are true), and
// then ends the same way, from whichever call let that frame begin. A
// program that never takes input is never ended. While a window is open
// input never ends.
//
// Keys by name and state, and the quit request (keys.h). request_quit(),
// which feeding a quit event does, sets the request and sends Esc through
// the keyboard controller; a program still running kQuitGraceFrames frames
// later ends by RunEnded, RunEndReason::window_closed, as does one that,
// asked to quit, waits for input that can no longer come.
//
// Sound. The timer chip's channel 2 and port 61h (interval_timer.h) are
// ports 42h, 43h and 61h. Their time is the retraces the BIOS clock counts
// (TimerBios::retraces, the clock of milliseconds() and delay) plus, within
// a frame, a step of kTimerReadSamples samples for each read of 42h, 43h or
// 61h since the frame began (at most kTimerReadSteps of them; reads past
// those move the beam, as a loop polling the status register does, so a
// program that polls the timer lets the frames go on). So the chip reads
// the same at the same point of every run, and a read never costs a frame
// in a window. The speaker's stream (speaker.h) goes to the sound sinks
// attached, as each frame begins: one frame of samples for every retrace
// since the last, so that in a window, where a slow program misses
// retraces, the stream still keeps up with real time. When the run ends
// the frame in progress is played too. The BIOS teletype's bell
// (video_bios.h) programs the same ports.
//
// A handler of one's own on IRQ 1 (set_keyboard_handler) is still possible
// for a program that wants every byte, but is not needed to know which keys
// are down (key_held) nor to let the BIOS fill its buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/display.h"
#include "pc/game_port.h"
#include "pc/input_script.h"
#include "pc/input_wait.h"
#include "pc/interval_timer.h"
#include "pc/keyboard_bios.h"
#include "pc/keyboard_controller.h"
#include "pc/keys.h"
#include "pc/mouse.h"
#include "pc/registers.h"
#include "pc/retrace_clock.h"
#include "pc/run_ended.h"
#include "pc/speaker.h"
#include "pc/timer_bios.h"
#include "pc/vga_hardware.h"
#include "pc/video_bios.h"

namespace pc {

inline constexpr std::uint64_t kPollingGraceFrames = 700;  // ten seconds at 70 Hz
inline constexpr std::uint64_t kTimerReadSamples = 39;
inline constexpr std::uint64_t kTimerReadSteps = 16;  // 624 of a frame's 630 samples
// The bell of the teletype: divisor 1331 (about 896 Hz) for half a second.
inline constexpr std::uint16_t kBellDivisor = 1331;
inline constexpr std::uint64_t kBellMilliseconds = 500;

class Machine final : private InputWait {
 public:
  Machine();
  // Ends the run (end_run) unless that was done already.
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  VgaHardware& vga() { return vga_; }
  const VgaHardware& vga() const { return vga_; }
  Cpu& cpu() { return cpu_; }
  VideoBios& bios() { return bios_; }
  KeyboardController& keyboard() { return keyboard_; }
  KeyboardBios& keyboard_bios() { return keyboard_bios_; }
  MouseDriver& mouse() { return mouse_; }
  const MouseDriver& mouse() const { return mouse_; }
  TimerBios& timer() { return timer_; }
  GamePort& game_port() { return game_port_; }
  IntervalTimer& interval_timer() { return interval_timer_; }
  // The timer chip's time now (see Sound above).
  SpeakerTime speaker_time();

  // The mode-13h screen: display memory at segment A000h, offset 0.
  std::uint8_t* screen() { return vga_.display_memory(); }

  // I/O ports: 60h and 64h are the keyboard controller's, 201h the game
  // port's (game_port.h), 42h, 43h and 61h the timer chip's and the
  // speaker's (interval_timer.h), the rest the card's.
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);

  void int10(Registers& regs) { bios_.int10(regs); }
  // Keys that came while interrupts were off reach the BIOS first.
  void int16(Registers& regs);
  // The joystick service, AH = 84h (game_port.h); it takes input as
  // reading port 201h does.
  void int15(Registers& regs);
  void int1a(Registers& regs) { timer_.int1a(regs); }
  void int33(Registers& regs) { mouse_.int33(regs); }

  // The emulated clock in milliseconds since power-on or reset, counted in
  // the retraces of the clock that drives the status register (timer_bios.h):
  // frame n starts at n * 1000 / 70 ms, rounded down, so after frame()
  // became n a call gives n * 1000 / 70 until the next frame begins. Each
  // call reads the status register once, so a loop that waits for the value
  // to change lets the time move. Headless the values are the same on every
  // run; in a window they follow real time.
  std::uint64_t milliseconds() { return timer_.milliseconds(); }
  // Waits until the emulated clock has moved on by at least `ms`
  // milliseconds, by reading the status register as a loop waiting for
  // retraces does: headless that steps the virtual beam, frames and their
  // scripted input begin on the way, and no real time passes; in a window it
  // sleeps between retraces. delay(0) returns at once.
  void delay(std::uint64_t ms);

  // What runs on IRQ 1 in place of the keyboard BIOS's handler, as a program
  // that sets interrupt vector 9 has it; it may call keyboard_bios().irq1()
  // to pass the key on. An empty handler gives the BIOS's back.
  void set_keyboard_handler(std::function<void()> handler);

  // Input arriving now.
  void feed(const InputEvent& event);

  // keys.h on this machine.
  // Taking input as reading port 60h does: time moves on, and headless the
  // run is ended some frames after the input has (see above).
  bool key_held(KeyCode key);
  bool key_pressed();
  KeyPress read_key();
  bool quit_requested() const { return quit_requested_; }
  // The request to quit, made once: later requests change nothing.
  void request_quit();
  // Retraces the program has seen begin: the frame that input is timed by.
  std::uint64_t frame() const { return frame_; }
  // Plays a script from here on, replacing any other; `name` is for messages.
  void play_script(std::vector<TimedEvent> events, std::string name);
  void play_script(InputScript script, std::string name);
  // Everything fed from here on is written to `path` as a script when the
  // machine goes (or the recording is replaced).
  void record_input(std::string path);
  // Writes the recording now; false, with a message on standard error, when
  // it cannot be written. Also done when the machine goes.
  bool save_recording();
  // What a script's screenshot event writes with (devices.h hands over the
  // PNG writer); none, and such events only say they could not be taken.
  void set_screenshot_writer(ScreenshotWriter writer) { screenshot_writer_ = writer; }
  // A window is open, or a script still has events to come.
  bool input_can_arrive() const;

  // The end of the run, once: every display attached is told (the
  // end-of-run screenshot is taken) and the recording is saved. run_program
  // does it before a program's main returns, so that what fails here still
  // changes the program's status; otherwise the machine does it as it goes.
  void end_run();
  // An output the run was asked for (a screenshot of a script or of
  // PCEMU_SCREENSHOTS, the recording) could not be written, its `pcemu:`
  // line already printed. The run goes on and fails at its end: run_program
  // turns a status of 0 into kOutputFailedStatus.
  void output_failed() { output_failed_ = true; }
  bool an_output_failed() const { return output_failed_; }

  // Sounds the bell as the BIOS does: kBellDivisor on channel 2, the
  // speaker on for kBellMilliseconds (waited for as delay waits), then port
  // 61h as it was.
  void beep();

  // What hears the speaker's stream, owned by the machine; kept across
  // reset, as the displays are. Each is told of the run's end.
  SoundSink& attach_sound(std::unique_ptr<SoundSink> sink);
  void detach_sound(const SoundSink* sink);

  // Displays attached to the card, owned by the machine. They stay attached
  // across reset, as monitors stay plugged in.
  Display& attach_display(std::unique_ptr<Display> display) {
    return displays_.attach(std::move(display));
  }
  void detach_display(const Display* display) { displays_.detach(display); }

  // The one window among them, if open; set_window replaces it (null closes
  // it). devices.h opens and closes windows through this.
  Display* window() const { return window_; }
  void set_window(std::unique_ptr<Display> window) {
    if (window_) displays_.detach(window_);
    window_ = window ? &displays_.attach(std::move(window)) : nullptr;
  }

  // Power-on state: text mode, memory and DAC zero, interrupts enabled, an
  // 80386, the virtual beam at the start of a frame, no key down, buffer
  // empty, no mouse driver call made, joystick centred and no joystick button
  // held, the timer chip's channel 2 unprogrammed and the speaker off, frame 0, no script playing,
  // no output failed, a run not yet ended, no quit requested. A recording goes on.
  void reset();

 private:
  // Sees each retrace begin before the displays do.
  class FrameStart final : public Display {
   public:
    explicit FrameStart(Machine& m) : m_(m) {}
    void mode_changing(const VgaHardware& vga) override { m_.displays_.mode_changing(vga); }
    void retrace_began(const VgaHardware& vga) override;
    void run_ending(const VgaHardware& vga) override { m_.displays_.run_ending(vga); }

   private:
    Machine& m_;
  };

  void service_keyboard();
  void check_input_ended();
  void check_quit_deadline();
  void wait_for_input() override;
  void input_polled() override;
  [[noreturn]] void end_for_want_of_input(const char* what);
  std::string input_ended_because() const;
  bool take_screenshot(const char* path);
  // The speaker's samples of every frame before `retraces` not yet played,
  // to every sink.
  void play_until(std::uint64_t retraces);
  // A read of a timer port: a step of time within the frame, or past the
  // steps a move of the beam.
  void timer_read();

  VgaHardware vga_;
  Cpu cpu_;
  VideoBios bios_;
  KeyboardController keyboard_;
  KeyboardBios keyboard_bios_;
  MouseDriver mouse_;
  TimerBios timer_;
  GamePort game_port_;
  IntervalTimer interval_timer_;
  std::uint64_t timer_reads_ = 0;  // since retrace reads_retrace_ began
  std::uint64_t reads_retrace_ = 0;
  std::uint64_t played_ = 0;  // frames of sound played (or let go by, with no sink)
  // Before the displays, so that a window going with them can still detach
  // the sink it attached.
  std::vector<std::unique_ptr<SoundSink>> sound_sinks_;
  DisplayList displays_;
  FrameStart frame_start_;
  Display* window_ = nullptr;
  std::function<void()> keyboard_handler_;
  bool in_keyboard_interrupt_ = false;
  bool keyboard_irq_pending_ = false;  // a byte in the output buffer not yet handled
  bool in_frame_start_ = false;        // handing over the frame's scripted input
  std::uint64_t frame_ = 0;
  std::uint8_t buttons_ = 0;
  std::unique_ptr<InputScript> script_;
  std::string script_name_;
  bool uses_input_ = false;        // has asked for input, or handles IRQ 1 itself
  bool input_ended_seen_ = false;  // a frame has begun since the input ended
  std::uint64_t input_end_frame_ = 0;
  std::string record_path_;
  std::vector<TimedEvent> recorded_;
  ScreenshotWriter screenshot_writer_ = nullptr;
  bool output_failed_ = false;
  bool run_ended_ = false;
  bool quit_requested_ = false;
  bool quit_deadline_armed_ = false;  // the grace frames run
  std::uint64_t quit_frame_ = 0;
};

// The default machine, made on first use and set up from the environment
// (devices.h) by default_machine.cpp, which sits above both.
Machine& machine();
// The default machine when it has been made, without making it; null before.
Machine* default_machine_if_made();

// The default machine's clock, for programs: Machine::milliseconds and delay.
inline std::uint64_t milliseconds() {
  return machine().milliseconds();
}
inline void delay(std::uint64_t ms) {
  machine().delay(ms);
}

}  // namespace pc
