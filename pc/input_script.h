// Input as the machine receives it, and input scripts: the same events as
// lines of text, each at a frame, so that an interactive run can be played
// again without anyone at the keyboard.
//
// A frame is a retrace count: frame N is the moment the program sees the
// N-th vertical retrace begin (the first is frame 1; frame 0 means the
// first retrace too). One event a line; blank lines and lines starting with
// # are skipped:
//
//   FRAME key NAME        press and release a key (names in key_names.h)
//   FRAME down NAME       press a key and keep it down (it repeats as held
//   FRAME up NAME           keys do); release it
//   FRAME type TEXT       type the rest of the line, one character a frame
//                         from FRAME on, holding Shift where a US keyboard
//                         needs it
//   FRAME mouse X Y       pointer to pixel (X, Y) of the 320 x 200 picture
//   FRAME press BUTTON    left, right or middle button down
//   FRAME release BUTTON  ... up
//   FRAME click BUTTON    down at FRAME, up at the frame after
//   FRAME screenshot FILE a PNG of the screen as it is when the frame begins
//   FRAME quit            ask the program to quit, as closing its window
//                         does (keys.h)
//   FRAME joy X Y         the joystick to X, Y, each -100 (left, up) to 100
//                         (right, down), 0 centred (game_port.h)
//   FRAME joy-button B down   joystick button B, 1 to 4, down; `up` lets go
//
// A # after the words of a line starts a comment to its end, except on a
// `type` or `screenshot` line, whose rest is taken whole as the text or the
// file name (a # there is part of it). Key names are read whatever their
// case, and an unknown one is named with the nearest known (key_names.h).
//
// FRAME is a number, or +N for N frames after the last event of the line
// before. The window records what it receives in the same form
// (format_event).
//
// Limits, so that no script can hold a run for ever or take more memory
// than its size: a script file is at most kScriptMaxBytes, a line at most
// kScriptLongestLine bytes, and no event may fall after frame
// kScriptLastFrame (more than sixteen days at 70 frames a second; headless,
// longer than any test should run). A script beyond them is refused, with
// the line at fault named. A script is read without waiting on a FIFO that
// no one writes to (base/bounded_read.h): such a FIFO reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard_controller.h"

namespace pc {

inline constexpr std::size_t kScriptMaxBytes = std::size_t{16} << 20;
inline constexpr std::size_t kScriptLongestLine = std::size_t{64} << 10;
inline constexpr std::uint64_t kScriptLastFrame = 100'000'000;

struct InputEvent {
  enum class Kind : std::uint8_t {
    key_down,
    key_up,
    mouse_move,
    button_down,
    button_up,
    screenshot,
    quit,  // the program is asked to end (keys.h)
    joystick_move,
    joystick_button_down,
    joystick_button_up
  };
  Kind kind = Kind::key_down;
  Key key = 0;
  int x = 0, y = 0;         // mouse_move: a pixel of the picture; joystick_move: -100..100
  std::uint8_t button = 0;  // button_down, button_up: kMouseLeft, kMouseRight or kMouseMiddle;
                            // joystick_button_*: 1 to 4
  std::string path;         // screenshot
};

struct TimedEvent {
  std::uint64_t frame = 0;
  InputEvent event;
};

// The events of a script, in the order they are due (a stable sort by
// frame), each typed character expanded into its key events. False, with
// "line N: why" in error, when a line is not understood.
bool parse_input_script(std::string_view text, std::vector<TimedEvent>& events, std::string& error);

// One script line for the event, without the newline.
std::string format_event(const TimedEvent& event);

// A script being played: hands out the events as their frames come, in the
// order parse_input_script gives them. A `type` line is kept as its text
// and its characters become key events only as their frames come, so that
// a script costs memory in proportion to its length.
class InputScript {
 public:
  InputScript() = default;
  // Events already parsed; those of one frame keep their order.
  explicit InputScript(std::vector<TimedEvent> events);
  // Parses the text of a script; false with "line N: why" in error.
  static bool parse(std::string_view text, InputScript& script, std::string& error);
  // Reads (within the limits above) and parses the file; false with the
  // reason in error.
  static bool load(const char* path, InputScript& script, std::string& error);

  // The events due by `frame` that have not been handed out yet.
  void play_until(std::uint64_t frame, const std::function<void(const InputEvent&)>& deliver);
  bool finished() const;
  std::uint64_t last_frame() const { return last_frame_; }

 private:
  // A line's event, or its typed text; `line` orders those of one frame.
  struct Typed {
    std::uint64_t frame;  // of the next character
    std::uint32_t line;
    std::string text;
    std::size_t next = 0;
  };
  void start_typing_until(std::uint64_t frame);
  bool comes_later(std::size_t a, std::size_t b) const;  // the heap's order

  std::vector<TimedEvent> events_;  // by frame, then line
  std::vector<std::uint32_t> event_lines_;
  std::vector<Typed> typed_;         // by first frame, then line
  std::vector<std::size_t> typing_;  // typed_ begun, a heap on (frame, line)
  std::size_t next_event_ = 0;
  std::size_t next_typed_ = 0;
  InputEvent pending_[4];  // the keys of the character being typed
  int pending_count_ = 0;
  int pending_next_ = 0;
  std::uint64_t last_frame_ = 0;
};

}  // namespace pc
