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
//
// FRAME is a number, or +N for N frames after the last event of the line
// before. The window records what it receives in the same form
// (format_event).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard_controller.h"

namespace pc {

struct InputEvent {
  enum class Kind : std::uint8_t {
    key_down,
    key_up,
    mouse_move,
    button_down,
    button_up,
    screenshot
  };
  Kind kind = Kind::key_down;
  Key key = 0;
  int x = 0, y = 0;         // mouse_move: a pixel of the picture
  std::uint8_t button = 0;  // button_down, button_up: kMouseLeft, kMouseRight or kMouseMiddle
  std::string path;         // screenshot
};

struct TimedEvent {
  std::uint64_t frame = 0;
  InputEvent event;
};

// The events of a script, in the order they are due (a stable sort by
// frame). False, with "line N: why" in error, when a line is not understood.
bool parse_input_script(std::string_view text, std::vector<TimedEvent>& events, std::string& error);

// One script line for the event, without the newline.
std::string format_event(const TimedEvent& event);

// A script being played: hands out the events as their frames come.
class InputScript {
 public:
  explicit InputScript(std::vector<TimedEvent> events) : events_(std::move(events)) {}
  // Reads and parses the file; false with the reason in error.
  static bool load(const char* path, std::vector<TimedEvent>& events, std::string& error);

  // The events due by `frame` that have not been handed out yet.
  template <typename Deliver>
  void play_until(std::uint64_t frame, Deliver&& deliver) {
    while (next_ < events_.size() && events_[next_].frame <= frame) deliver(events_[next_++].event);
  }
  bool finished() const { return next_ == events_.size(); }
  std::uint64_t last_frame() const { return events_.empty() ? 0 : events_.back().frame; }

 private:
  std::vector<TimedEvent> events_;
  std::size_t next_ = 0;
};

}  // namespace pc
