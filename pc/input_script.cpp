// Reading and writing the lines of input scripts.
#include "pc/input_script.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "pc/key_names.h"
#include "pc/mouse.h"

namespace pc {
namespace {

// Turns script text into a list of timed input events, and single events back into script lines.
// Loading reads a file whole and hands its text to the parser, which cuts it into lines, trims
// them and passes each on with the frame reached by the line before, so that +N can count from it.
// The parsed lines append to one shared list, sorted by frame at the end; a line that fails
// empties it, so a script is taken whole or not at all. The button table serves both directions.
struct ButtonName {
  const char* name;
  std::uint8_t bit;
};
constexpr ButtonName kButtons[] = {
    {"left", kMouseLeft}, {"right", kMouseRight}, {"middle", kMouseMiddle}};

const char* button_name(std::uint8_t bit) {
  for (const ButtonName& b : kButtons) {
    if (b.bit == bit) return b.name;
  }
  return "left";
}

// Accepts a word only when all of it is decimal digits that fit 64 bits: "12" passes, while "",
// "12x", "-3" and "+3" fail. from_chars stops at the first character it cannot use, hence the test
// that it reached the end.
bool number(std::string_view s, std::uint64_t& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// The next word of `rest`, which then starts after it and its blanks.
std::string_view word(std::string_view& rest) {
  // With no blank left, end is npos and substr takes the whole remainder. An empty rest gives an
  // empty word, which the callers refuse as a number or name.
  std::size_t end = rest.find_first_of(" \t");
  std::string_view w = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  std::size_t start = rest.find_first_not_of(" \t");
  rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
  return w;
}

InputEvent key_event(InputEvent::Kind kind, Key key) {
  InputEvent e;
  e.kind = kind;
  e.key = key;
  return e;
}

InputEvent button_event(InputEvent::Kind kind, std::uint8_t button) {
  InputEvent e;
  e.kind = kind;
  e.button = button;
  return e;
}

// One line's events; false with the reason in why.
bool parse_line(std::string_view line, std::uint64_t& frame, std::uint64_t previous,
                std::vector<TimedEvent>& out, std::string& why) {
  std::string_view rest = line;
  std::string_view when = word(rest);
  std::uint64_t n = 0;
  bool relative = !when.empty() && when[0] == '+';
  if (!number(relative ? when.substr(1) : when, n)) {
    why = "a frame number or +N was expected, not \"" + std::string(when) + "\"";
    return false;
  }
  // The caller passes the value left in frame to the next line as previous, so actions that spread
  // over several frames must move it to their last one.
  frame = relative ? previous + n : n;
  auto add = [&](std::uint64_t at, InputEvent e) { out.push_back({at, std::move(e)}); };

  std::string_view action = word(rest);
  if (action == "key" || action == "down" || action == "up") {
    Key key = 0;
    std::string_view name = word(rest);
    if (!key_by_name(name, key)) {
      why = "no key is named \"" + std::string(name) + "\"";
      return false;
    }
    // A plain "key" meets both conditions and gives the press, then the release, at the same
    // frame.
    if (action != "up") add(frame, key_event(InputEvent::Kind::key_down, key));
    if (action != "down") add(frame, key_event(InputEvent::Kind::key_up, key));
  } else if (action == "type") {
    std::uint64_t at = frame;
    for (char c : rest) {
      Key key = 0;
      bool shift = false;
      if (!key_for_char(c, key, shift)) {
        why = std::string("no key types '") + c + "'";
        return false;
      }
      constexpr Key kLeftShift = 0x2A;
      // Shift is added before the key and released after it. All four events share a frame, so
      // only the order of adding keeps them right.
      if (shift) add(at, key_event(InputEvent::Kind::key_down, kLeftShift));
      add(at, key_event(InputEvent::Kind::key_down, key));
      add(at, key_event(InputEvent::Kind::key_up, key));
      if (shift) add(at, key_event(InputEvent::Kind::key_up, kLeftShift));
      ++at;
    }
    // Steps back from one past the last character: "10 type abc" puts a, b and c at 10, 11 and 12
    // and leaves at as 13, so frame becomes 12 and +1 on the next line means 13. Without text,
    // frame stays as it was.
    if (at > frame) frame = at - 1;
    return true;
  } else if (action == "mouse") {
    std::uint64_t x = 0, y = 0;
    // The values are unsigned, so a minus sign already fails in number(); the upper limits keep
    // the casts to int below lossless.
    if (!number(word(rest), x) || !number(word(rest), y) || x > 319 || y > 199) {
      why = "mouse wants a pixel X Y within 320 x 200";
      return false;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::mouse_move;
    e.x = static_cast<int>(x);
    e.y = static_cast<int>(y);
    add(frame, e);
  } else if (action == "press" || action == "release" || action == "click") {
    std::string_view name = word(rest);
    const ButtonName* b = std::find_if(std::begin(kButtons), std::end(kButtons),
                                       [&](const ButtonName& bn) { return name == bn.name; });
    if (b == std::end(kButtons)) {
      why = "a button is left, right or middle, not \"" + std::string(name) + "\"";
      return false;
    }
    if (action != "release") add(frame, button_event(InputEvent::Kind::button_down, b->bit));
    // Moves frame itself, so that a following +N counts from the release: after "20 click left"
    // the button goes up at 21 and +5 means 26.
    if (action == "click") ++frame;
    if (action != "press") add(frame, button_event(InputEvent::Kind::button_up, b->bit));
  } else if (action == "screenshot") {
    if (rest.empty()) {
      why = "screenshot wants a file name";
      return false;
    }
    // A carriage return or other control byte in a name is a damaged line,
    // never a file anyone meant; kept, it would not survive being written
    // out and read back as a recording.
    if (std::any_of(rest.begin(), rest.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
      why = "a screenshot's file name holds a control character";
      return false;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::screenshot;
    // The name is the whole rest of the line, so it may contain spaces. That is also why this
    // branch returns before the check for leftover words.
    e.path = std::string(rest);
    add(frame, e);
    return true;
  } else {
    why = "\"" + std::string(action) +
          "\" is none of key, down, up, type, mouse, press, release, click, screenshot";
    return false;
  }
  // Catches a word too many, such as the b in "5 key a b". The events are already in out by then;
  // the caller discards them.
  if (!rest.empty()) {
    why = "unexpected \"" + std::string(rest) + "\" at the end";
    return false;
  }
  return true;
}

}  // namespace

bool parse_input_script(std::string_view text, std::vector<TimedEvent>& events,
                        std::string& error) {
  events.clear();
  std::uint64_t previous = 0;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    // Lines ending in CR LF keep the CR after the split at the newline; left on, it would become
    // part of the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') continue;
    line = line.substr(start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    std::string why;
    std::uint64_t frame = 0;
    if (!parse_line(line, frame, previous, events, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      // The failing line may have added events before it failed, such as the characters of a
      // "type" text ahead of one that no key types.
      events.clear();
      return false;
    }
    previous = frame;
  }
  // Lines may name frames out of order or overlap: "10 type abc" followed by "11 key esc" puts esc
  // between b and c. Stability keeps presses ahead of their releases within a frame.
  std::stable_sort(events.begin(), events.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
  return true;
}

// Writes an absolute frame and one press, release, move or screenshot, never +N, "key", "type" or
// "click", so each line stands for exactly one event.
std::string format_event(const TimedEvent& t) {
  const InputEvent& e = t.event;
  std::string line = std::to_string(t.frame) + " ";
  switch (e.kind) {
    case InputEvent::Kind::key_down:
      return line + "down " + key_name(e.key);
    case InputEvent::Kind::key_up:
      return line + "up " + key_name(e.key);
    case InputEvent::Kind::mouse_move:
      return line + "mouse " + std::to_string(e.x) + " " + std::to_string(e.y);
    case InputEvent::Kind::button_down:
      return line + "press " + button_name(e.button);
    case InputEvent::Kind::button_up:
      return line + "release " + button_name(e.button);
    case InputEvent::Kind::screenshot:
      return line + "screenshot " + e.path;
  }
  return line;
}

bool InputScript::load(const char* path, std::vector<TimedEvent>& events, std::string& error) {
  // Binary mode keeps the bytes as stored; the parser deals with carriage returns itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  return parse_input_script(text.str(), events, error);
}

}  // namespace pc
