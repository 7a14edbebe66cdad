// The machine's ports, input and frames.
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>

#include "base/file_replace.h"
#include "base/quote.h"

namespace pc {

namespace {

// Holds a flag up for the length of a scope, and lets it down again when the
// run ends inside (RunEnded), so that the machine can be reset and used again.
class RaisedFlag {
 public:
  explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RaisedFlag() { flag_ = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

Machine::Machine() : bios_(vga_), keyboard_bios_(keyboard_), timer_(vga_), frame_start_(*this) {
  vga_.set_display(&frame_start_);
  bios_.set_bell([this] { beep(); });
  keyboard_bios_.set_input_wait(this);
  mouse_.set_input_wait(this);
}

Machine::~Machine() {
  end_run();
}

void Machine::end_run() {
  if (run_ended_) return;
  run_ended_ = true;
  // The sound first: a window's audio is played out before the window goes.
  play_until(timer_.retraces() + 1);
  for (const auto& sink : sound_sinks_) sink->run_ending();
  frame_start_.run_ending(vga_);
  if (!record_path_.empty()) save_recording();
}

void Machine::reset() {
  vga_.reset();
  cpu_.reset();
  if (window_) vga_.set_retrace_clock(window_->retrace_clock());
  keyboard_.reset();
  keyboard_bios_.reset();
  mouse_.reset();
  timer_.reset();
  game_port_.reset();
  interval_timer_.reset();
  timer_reads_ = 0;
  reads_retrace_ = 0;
  played_ = 0;
  keyboard_handler_ = nullptr;
  keyboard_irq_pending_ = false;
  frame_ = 0;
  buttons_ = 0;
  script_.reset();
  script_name_.clear();
  uses_input_ = false;
  input_ended_seen_ = false;
  input_end_frame_ = 0;
  output_failed_ = false;
  run_ended_ = false;
  quit_requested_ = false;
  quit_deadline_armed_ = false;
  quit_frame_ = 0;
}

std::uint8_t Machine::in(std::uint16_t port) {
  if (port == kPortKeyboardData || port == kPortKeyboardStatus) {
    input_polled();
    service_keyboard();
    std::uint8_t value = keyboard_.in(port);
    // Taking the byte lets the controller pass on the next; an IRQ still
    // waiting (interrupts off) stood for the byte just taken.
    if (port == kPortKeyboardData && !in_keyboard_interrupt_) {
      keyboard_irq_pending_ = false;
      service_keyboard();
    }
    return value;
  }
  if (port == kPortGame) {
    input_polled();
    return game_port_.in();
  }
  if (port == kPortTimerChannel2 || port == kPortSystemControl || port == kPortTimerControl) {
    timer_read();
    return interval_timer_.in(port, speaker_time());
  }
  return vga_.in(port);
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  // The controller's commands are not emulated; its ports ignore writes.
  if (port == kPortKeyboardData || port == kPortKeyboardStatus) return;
  if (port == kPortGame) {
    game_port_.out();
    return;
  }
  if (port == kPortTimerChannel2 || port == kPortSystemControl || port == kPortTimerControl) {
    interval_timer_.out(port, value, speaker_time());
    return;
  }
  vga_.out(port, value);
}

void Machine::service_keyboard() {
  // A handler reading port 60h comes back here; the loop below already
  // passes on the next byte.
  if (in_keyboard_interrupt_) return;
  const RaisedFlag in_interrupt(in_keyboard_interrupt_);
  for (;;) {
    // A byte entering the output buffer raises IRQ 1 once.
    if (!keyboard_irq_pending_) {
      if (!keyboard_.deliver_next()) break;
      keyboard_irq_pending_ = true;
    }
    // With interrupts off it waits, and the byte is the program's to read.
    if (!cpu_.interrupts_enabled()) break;
    keyboard_irq_pending_ = false;
    if (keyboard_handler_) {
      keyboard_handler_();
    } else {
      keyboard_bios_.irq1();
    }
    // A handler that leaves the byte holds up the ones behind it.
    if (keyboard_.output_full()) break;
  }
}

void Machine::int16(Registers& regs) {
  service_keyboard();
  keyboard_bios_.int16(regs);
}

void Machine::int15(Registers& regs) {
  if (regs.ah() == 0x84) input_polled();
  game_port_.int15(regs);
}

void Machine::feed(const InputEvent& event) {
  if (!record_path_.empty()) recorded_.push_back({frame_, event});
  switch (event.kind) {
    case InputEvent::Kind::key_down:
      keyboard_.key_down(event.key);
      service_keyboard();
      break;
    case InputEvent::Kind::key_up:
      keyboard_.key_up(event.key);
      service_keyboard();
      break;
    case InputEvent::Kind::mouse_move:
      mouse_.device_moved(event.x, event.y);
      break;
    case InputEvent::Kind::button_down:
      buttons_ |= event.button;
      mouse_.device_buttons(buttons_);
      break;
    case InputEvent::Kind::button_up:
      buttons_ &= static_cast<std::uint8_t>(~event.button);
      mouse_.device_buttons(buttons_);
      break;
    case InputEvent::Kind::screenshot:
      take_screenshot(event.path.c_str());
      break;
    case InputEvent::Kind::quit:
      request_quit();
      break;
    case InputEvent::Kind::joystick_move:
      game_port_.stick_moved(event.x, event.y);
      break;
    case InputEvent::Kind::joystick_button_down:
    case InputEvent::Kind::joystick_button_up:
      game_port_.button(event.button, event.kind == InputEvent::Kind::joystick_button_down);
      break;
  }
}

bool Machine::key_held(KeyCode key) {
  input_polled();
  service_keyboard();
  return keyboard_.held(static_cast<Key>(key));
}

bool Machine::key_pressed() {
  Registers r;
  r.ax = 0x1100;
  int16(r);
  return !r.zf;
}

KeyPress Machine::read_key() {
  Registers r;
  r.ax = 0x1000;
  int16(r);
  return {r.al(), r.ah()};
}

void Machine::request_quit() {
  if (quit_requested_) return;
  quit_requested_ = true;
  quit_deadline_armed_ = true;
  quit_frame_ = frame_;
  // For a program that only reads keys, the key that leaves most of them.
  keyboard_.key_down(static_cast<Key>(KeyCode::Esc));
  keyboard_.key_up(static_cast<Key>(KeyCode::Esc));
  service_keyboard();
}

void Machine::check_quit_deadline() {
  if (!quit_deadline_armed_ || frame_ - quit_frame_ < kQuitGraceFrames) return;
  quit_deadline_armed_ = false;
  throw RunEnded(RunEndReason::window_closed,
                 "the program was asked to quit at frame " + std::to_string(quit_frame_) +
                     " and still ran " + std::to_string(kQuitGraceFrames) + " frames later");
}

bool Machine::take_screenshot(const char* path) {
  std::string why = "this program was built without screenshots";
  if (screenshot_writer_ != nullptr) {
    auto picture = std::make_unique<ScreenPicture>();
    capture_screen(vga_, *picture);
    if (screenshot_writer_(path, *picture, false, why)) return true;
  }
  std::fprintf(stderr, "pcemu: could not write screenshot %s: %s\n", base::quote(path).c_str(),
               why.c_str());
  output_failed();
  return false;
}

SpeakerTime Machine::speaker_time() {
  const std::uint64_t retraces = timer_.retraces();
  std::uint64_t steps = 0;
  if (retraces == reads_retrace_) steps = std::min(timer_reads_, kTimerReadSteps);
  return (retraces * kSamplesPerFrame + steps * kTimerReadSamples) * kUnitsPerSample;
}

void Machine::timer_read() {
  const bool may_move = !in_keyboard_interrupt_ && !in_frame_start_;
  const std::uint64_t retraces = timer_.retraces();
  if (retraces != reads_retrace_) {
    // A retrace the reads have moved the beam into: this read sees it
    // begin, as a program polling the status register would next.
    reads_retrace_ = retraces;
    timer_reads_ = 0;
    if (may_move) vga_.in(kPortInputStatus1);
  }
  if (timer_reads_ < kTimerReadSteps) {
    ++timer_reads_;
    return;
  }
  if (may_move) vga_.in(kPortInputStatus1);
}

void Machine::play_until(std::uint64_t retraces) {
  if (sound_sinks_.empty()) {
    played_ = std::max(played_, retraces);
    return;
  }
  std::int16_t samples[kSamplesPerFrame];
  const SpeakerWave wave = interval_timer_.wave();
  for (; played_ < retraces; ++played_) {
    render_wave(wave, played_ * kSamplesPerFrame, samples, kSamplesPerFrame);
    for (const auto& sink : sound_sinks_) sink->play(samples, kSamplesPerFrame);
  }
}

void Machine::beep() {
  out(kPortTimerControl, 0xB6);  // channel 2, low then high byte, square wave
  out(kPortTimerChannel2, static_cast<std::uint8_t>(kBellDivisor & 0xFF));
  out(kPortTimerChannel2, static_cast<std::uint8_t>(kBellDivisor >> 8));
  const std::uint8_t was = in(kPortSystemControl);
  out(kPortSystemControl, static_cast<std::uint8_t>(was | kSpeakerGate | kSpeakerEnable));
  delay(kBellMilliseconds);
  out(kPortSystemControl, was);
}

SoundSink& Machine::attach_sound(std::unique_ptr<SoundSink> sink) {
  sound_sinks_.push_back(std::move(sink));
  return *sound_sinks_.back();
}

void Machine::detach_sound(const SoundSink* sink) {
  std::erase_if(sound_sinks_, [sink](const auto& s) { return s.get() == sink; });
}

void Machine::FrameStart::retrace_began(const VgaHardware& vga) {
  Machine& m = m_;
  m.play_until(m.timer_.retraces());
  ++m.frame_;
  m.check_quit_deadline();
  m.check_input_ended();
  {
    const RaisedFlag handing_over(m.in_frame_start_);
    m.keyboard_.frame();
    m.service_keyboard();
    if (m.script_) m.script_->play_until(m.frame_, [&m](const InputEvent& e) { m.feed(e); });
  }
  m.displays_.retrace_began(vga);
}

void Machine::play_script(std::vector<TimedEvent> events, std::string name) {
  play_script(InputScript(std::move(events)), std::move(name));
}

void Machine::play_script(InputScript script, std::string name) {
  script_ = std::make_unique<InputScript>(std::move(script));
  script_name_ = std::move(name);
  input_ended_seen_ = false;
}

void Machine::record_input(std::string path) {
  if (!record_path_.empty()) save_recording();
  record_path_ = std::move(path);
  recorded_.clear();
}

bool Machine::save_recording() {
  if (record_path_.empty()) return false;
  std::string text = "# input recorded by the emulated PC; replay with PCEMU_INPUT\n";
  for (const TimedEvent& e : recorded_) text += format_event(e) + "\n";
  base::FileReplacement out;
  if (!out.begin_or_create(record_path_.c_str()) || !out.write_all(text.data(), text.size()) ||
      !out.commit()) {
    std::fprintf(stderr, "pcemu: could not write the input recording %s: %s\n",
                 base::quote(record_path_).c_str(), out.reason().c_str());
    output_failed();
    return false;
  }
  return true;
}

bool Machine::input_can_arrive() const {
  return window_ != nullptr || (script_ && !script_->finished());
}

std::string Machine::input_ended_because() const {
  if (script_) {
    return "the input script " + base::quote(script_name_) + " was played through at frame " +
           std::to_string(script_->last_frame());
  }
  return "no window and no PCEMU_INPUT script";
}

void Machine::end_for_want_of_input(const char* what) {
  // Asked to quit, the program went on instead: the run ends as the request
  // would have ended it.
  if (quit_requested_) {
    quit_deadline_armed_ = false;
    throw RunEnded(RunEndReason::window_closed, std::string(what) + " at frame " +
                                                    std::to_string(frame_) +
                                                    " after it was asked to quit; ending the run");
  }
  throw RunEnded(RunEndReason::input_ended,
                 std::string(what) + " at frame " + std::to_string(frame_) +
                     ", but its input has ended (" + input_ended_because() + "); ending the run");
}

void Machine::wait_for_input() {
  uses_input_ = true;
  if (!input_can_arrive()) end_for_want_of_input("the program waits for a key");
  // One frame, and whatever input comes with it.
  const std::uint64_t start = frame_;
  while (frame_ == start) vga_.in(kPortInputStatus1);
}

void Machine::delay(std::uint64_t ms) {
  const std::uint64_t start = timer_.milliseconds();
  const std::uint64_t until = ms > UINT64_MAX - start ? UINT64_MAX : start + ms;
  while (timer_.milliseconds() < until) {
  }
}

void Machine::input_polled() {
  uses_input_ = true;
  // A program that polls in a loop must let the emulated time move; a
  // handler run while input is handed over must not, or a frame would begin
  // in the middle of another.
  if (!in_keyboard_interrupt_ && !in_frame_start_) vga_.in(kPortInputStatus1);
}

void Machine::set_keyboard_handler(std::function<void()> handler) {
  if (handler) uses_input_ = true;
  keyboard_handler_ = std::move(handler);
}

void Machine::check_input_ended() {
  if (!uses_input_ || input_can_arrive()) {
    input_ended_seen_ = false;
    return;
  }
  if (!input_ended_seen_) {
    input_ended_seen_ = true;
    input_end_frame_ = frame_;
  } else if (frame_ - input_end_frame_ >= kPollingGraceFrames) {
    end_for_want_of_input("the program still runs");
  }
}

}  // namespace pc
