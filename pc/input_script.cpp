// Reading and writing the lines of input scripts.
#include "pc/input_script.h"

#include <algorithm>
#include <charconv>

#include "base/bounded_read.h"
#include "pc/key_names.h"
#include "pc/keys.h"
#include "pc/mouse.h"

namespace pc {
namespace {

struct ButtonName {
  const char* name;
  std::uint8_t bit;
};
constexpr ButtonName kButtons[] = {
    {"left", kMouseLeft}, {"right", kMouseRight}, {"middle", kMouseMiddle}};

// The bit must match a table entry exactly; anything else is written as left. Press and release
// events parsed here take their bit from the same table and so find their name.
const char* button_name(std::uint8_t bit) {
  for (const ButtonName& b : kButtons) {
    if (b.bit == bit) return b.name;
  }
  return "left";
}

// A whole unsigned decimal number: the conversion must stop at the very end, so "12x", "-1" and an
// empty word all fail, as does a value too large for 64 bits.
bool number(std::string_view s, std::uint64_t& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// A whole signed decimal number from `lo` to `hi`.
bool number_within(std::string_view s, int lo, int hi, int& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && v >= lo && v <= hi;
}

// Asked only after number() has failed, to tell a frame too large for 64 bits, such as
// 99999999999999999999, from a word that is no number.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string beyond_the_last(const std::string& what) {
  return what + " is beyond frame " + std::to_string(kScriptLastFrame) +
         ", the last a script may name";
}

// The next word of `rest`, which then starts after it and its blanks.
std::string_view word(std::string_view& rest) {
  // `rest` must not start with a blank, or the word comes out empty; each call leaves it that way
  // for the next. "10  key A" gives "10" and leaves "key A". Once nothing is left, further calls
  // give empty words.
  std::size_t end = rest.find_first_of(" \t");
  std::string_view w = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  std::size_t start = rest.find_first_not_of(" \t");
  rest = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
  return w;
}

// `rest` up to a #, and without the blanks before it.
std::string_view without_comment(std::string_view rest) {
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  return rest;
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

// The key events that type `c` (at most four); 0 when no key types it.
int typed_events(char c, InputEvent (&out)[4]) {
  Key key = 0;
  bool shift = false;
  if (!key_for_char(c, key, shift)) return 0;
  constexpr Key kLeftShift = static_cast<Key>(KeyCode::LShift);
  int n = 0;
  // Shift goes down before the key and up after it, so a shifted character makes four events,
  // which is what sizes `out`, and an unshifted one two.
  if (shift) out[n++] = key_event(InputEvent::Kind::key_down, kLeftShift);
  out[n++] = key_event(InputEvent::Kind::key_down, key);
  out[n++] = key_event(InputEvent::Kind::key_up, key);
  if (shift) out[n++] = key_event(InputEvent::Kind::key_up, kLeftShift);
  return n;
}

// Where the lines' events go: one at a time, or a typed text whole, its
// characters one a frame from `frame` on.
// `line` counts from 1, and orders the events of one frame.
struct LineSink {
  std::function<void(std::uint64_t frame, std::uint32_t line, InputEvent e)> event;
  // Called only with text parse_line has checked: not empty, a key for each character, and the
  // last character's frame within kScriptLastFrame. The view points into the script's text, so a
  // receiver that keeps it must copy it.
  std::function<void(std::uint64_t frame, std::uint32_t line, std::string_view text)> typed;
};

// One line's events; false with the reason in why.
bool parse_line(std::string_view line, std::uint32_t line_number, std::uint64_t& frame,
                std::uint64_t previous, const LineSink& out, std::string& why) {
  std::string_view rest = line;
  std::string_view when = word(rest);
  std::uint64_t n = 0;
  bool relative = !when.empty() && when[0] == '+';
  const std::string_view digits = relative ? when.substr(1) : when;
  if (!number(digits, n)) {
    if (all_digits(digits)) {  // more than 64 bits hold
      why = beyond_the_last("frame " + std::string(when));
      return false;
    }
    why = "a frame number or +N was expected, not \"" + std::string(when) + "\"";
    return false;
  }
  if (n > kScriptLastFrame) {
    why = beyond_the_last("frame " + std::string(when));
    return false;
  }
  // previous is never past the last frame either, so the sum cannot wrap.
  if (relative && previous + n > kScriptLastFrame) {
    why = beyond_the_last("frame " + std::to_string(previous + n));
    return false;
  }
  // `frame` goes back to parse_lines as the base of the next line's +N, so the branches that reach
  // past it, click and type, move it on.
  frame = relative ? previous + n : n;
  auto add = [&](std::uint64_t at, InputEvent e) { out.event(at, line_number, std::move(e)); };

  std::string_view action = word(rest);
  // A comment may close a line, except the two whose rest is taken whole:
  // typed text and a file name.
  if (action != "type" && action != "screenshot") rest = without_comment(rest);
  if (action == "quit") {
    InputEvent e;
    e.kind = InputEvent::Kind::quit;
    add(frame, e);
  } else if (action == "key" || action == "down" || action == "up") {
    Key key = 0;
    std::string_view name = word(rest);
    if (!key_by_name(name, key)) {
      why = "no key is named \"" + std::string(name) + "\"";
      const std::string near = nearest_key_name(name);
      if (!near.empty()) why += "; did you mean \"" + near + "\"?";
      return false;
    }
    if (action != "up") add(frame, key_event(InputEvent::Kind::key_down, key));
    if (action != "down") add(frame, key_event(InputEvent::Kind::key_up, key));
  } else if (action == "type") {
    InputEvent typed[4];
    // The whole text is tried before any of it is handed on; the events made here are thrown away.
    // The receivers rely on this and do not check for a character without a key.
    for (char c : rest) {
      if (typed_events(c, typed) == 0) {
        why = std::string("no key types '") + c + "'";
        return false;
      }
    }
    // An empty text makes no event, but its frame still counts as the base for a following +N.
    if (rest.empty()) return true;
    // Text "abc" at frame 10 has its last character at 12, and a following +1 means 13.
    const std::uint64_t last = frame + rest.size() - 1;
    if (last > kScriptLastFrame) {
      why = beyond_the_last("its last character's frame, " + std::to_string(last) + ",");
      return false;
    }
    out.typed(frame, line_number, rest);
    frame = last;
    return true;
  } else if (action == "mouse") {
    std::uint64_t x = 0, y = 0;
    // Being unsigned, X and Y need only their upper limits tested; a missing word is empty and
    // fails in number(). The || takes the words left to right, X first.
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
    if (action == "click" && frame == kScriptLastFrame) {
      why = beyond_the_last("the click's release, at frame " + std::to_string(frame + 1) + ",");
      return false;
    }
    if (action != "release") add(frame, button_event(InputEvent::Kind::button_down, b->bit));
    // "5 click left" releases at 6, and a +1 on the next line then means 7.
    if (action == "click") ++frame;
    if (action != "press") add(frame, button_event(InputEvent::Kind::button_up, b->bit));
  } else if (action == "joy") {
    int x = 0, y = 0;
    if (!number_within(word(rest), -100, 100, x) || !number_within(word(rest), -100, 100, y)) {
      why = "joy wants X Y, each from -100 to 100";
      return false;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::joystick_move;
    e.x = x;
    e.y = y;
    add(frame, e);
  } else if (action == "joy-button") {
    int b = 0;
    const bool numbered = number_within(word(rest), 1, 4, b);
    const std::string_view state = word(rest);
    if (!numbered || (state != "down" && state != "up")) {
      why = "joy-button wants a button 1 to 4 and down or up";
      return false;
    }
    add(frame, button_event(state == "down" ? InputEvent::Kind::joystick_button_down
                                            : InputEvent::Kind::joystick_button_up,
                            static_cast<std::uint8_t>(b)));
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
    e.path = std::string(rest);
    add(frame, e);
    // `rest` still holds the name, which the check for leftover words would refuse.
    return true;
  } else {
    why = "\"" + std::string(action) +
          "\" is none of key, down, up, type, mouse, press, release, click, screenshot";
    return false;
  }
  // The branches that take a fixed number of words end here. Whatever they did not take is an
  // error, although their events have already gone to `out`, so a receiver must drop what it got
  // when parsing fails.
  if (!rest.empty()) {
    why = "unexpected \"" + std::string(rest) + "\" at the end";
    return false;
  }
  return true;
}

// Every line of the script to `out`; false with "line N: why" in error.
bool parse_lines(std::string_view text, const LineSink& out, std::string& error) {
  // A +N on the first line counts from frame 0.
  std::uint64_t previous = 0;
  // No more lines than bytes: a script within its bound counts them in 32 bits.
  std::uint32_t number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank and comment lines count too, so the number in a message is the line's place in the
    // text.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kScriptLongestLine) {
      error = "line " + std::to_string(number) + ": longer than " +
              std::to_string(kScriptLongestLine) + " bytes, the longest a script's line may be";
      return false;
    }
    std::size_t start = line.find_first_not_of(" \t");
    // Skipped lines leave `previous` alone, so a +N after a comment still counts from the last
    // line that had a frame.
    if (start == std::string_view::npos || line[start] == '#') continue;
    line = line.substr(start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    std::string why;
    std::uint64_t frame = 0;
    if (!parse_line(line, number, frame, previous, out, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    previous = frame;
  }
  return true;
}

// Equal frames compare equal here, so only a stable sort keeps them in the order of their lines.
bool by_frame(const TimedEvent& a, const TimedEvent& b) {
  return a.frame < b.frame;
}

}  // namespace

bool parse_input_script(std::string_view text, std::vector<TimedEvent>& events,
                        std::string& error) {
  events.clear();
  LineSink out;
  out.event = [&](std::uint64_t frame, std::uint32_t, InputEvent e) {
    events.push_back({frame, std::move(e)});
  };
  out.typed = [&](std::uint64_t frame, std::uint32_t, std::string_view typed) {
    InputEvent keys[4];
    for (char c : typed) {
      const int n = typed_events(c, keys);
      for (int i = 0; i < n; ++i) events.push_back({frame, keys[i]});
      ++frame;
    }
  };
  if (!parse_lines(text, out, error)) {
    events.clear();
    return false;
  }
  // Needed even when the lines are in frame order, since typed text runs on past its line: "10
  // type abc" and then "11 key X" gives a, b, c and X at 10, 11, 12 and 11, and X has to move
  // before c.
  std::stable_sort(events.begin(), events.end(), by_frame);
  return true;
}

// Each event becomes a line with its absolute frame, so what was read from `key`, `click` or
// `type` is written as separate down and up, or press and release, lines. The words must stay
// those parse_line accepts.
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
    case InputEvent::Kind::quit:
      return line + "quit";
    case InputEvent::Kind::joystick_move:
      return line + "joy " + std::to_string(e.x) + " " + std::to_string(e.y);
    case InputEvent::Kind::joystick_button_down:
      return line + "joy-button " + std::to_string(e.button) + " down";
    case InputEvent::Kind::joystick_button_up:
      return line + "joy-button " + std::to_string(e.button) + " up";
  }
  return line;
}

InputScript::InputScript(std::vector<TimedEvent> events) : events_(std::move(events)) {
  std::stable_sort(events_.begin(), events_.end(), by_frame);
  // Each event's place after the sort stands in for its line number. There is no typed text here
  // to weigh it against, so the vector only has to be as long as events_.
  event_lines_.resize(events_.size());
  for (std::size_t i = 0; i < events_.size(); ++i) event_lines_[i] = static_cast<std::uint32_t>(i);
  if (!events_.empty()) last_frame_ = events_.back().frame;
}

bool InputScript::parse(std::string_view text, InputScript& script, std::string& error) {
  InputScript read;
  LineSink out;
  out.event = [&](std::uint64_t frame, std::uint32_t line, InputEvent e) {
    read.events_.push_back({frame, std::move(e)});
    read.event_lines_.push_back(line);
  };
  out.typed = [&](std::uint64_t frame, std::uint32_t line, std::string_view typed) {
    read.typed_.push_back({frame, line, std::string(typed)});
  };
  if (!parse_lines(text, out, error)) return false;
  // Sorted together, so that the events of a frame keep their lines' order.
  std::vector<std::size_t> order(read.events_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return read.events_[a].frame < read.events_[b].frame;
  });
  InputScript sorted;
  sorted.events_.reserve(order.size());
  sorted.event_lines_.reserve(order.size());
  for (std::size_t i : order) {
    sorted.events_.push_back(std::move(read.events_[i]));
    sorted.event_lines_.push_back(read.event_lines_[i]);
  }
  sorted.typed_ = std::move(read.typed_);
  std::stable_sort(sorted.typed_.begin(), sorted.typed_.end(),
                   [](const Typed& a, const Typed& b) { return a.frame < b.frame; });
  if (!sorted.events_.empty()) sorted.last_frame_ = sorted.events_.back().frame;
  for (const Typed& t : sorted.typed_) {
    // A text can outlast every later event: ten characters from frame 5 end at 14. No text is
    // empty, so the subtraction cannot go below the start.
    sorted.last_frame_ = std::max(sorted.last_frame_, t.frame + t.text.size() - 1);
  }
  // Reached only on success, so a failed parse leaves the caller's script as it was; a good one
  // replaces its playing position along with its events.
  script = std::move(sorted);
  return true;
}

bool InputScript::load(const char* path, InputScript& script, std::string& error) {
  std::vector<std::uint8_t> bytes;
  base::Failure why;
  if (!base::read_file(path, kScriptMaxBytes, bytes, why)) {
    error = why.refusal == base::Refusal::kTooLong
                ? "holds more than " + std::to_string(kScriptMaxBytes >> 20) +
                      " MiB, the most a script may"
                : "cannot be read";
    return false;
  }
  // The view lasts only as long as `bytes`, which is enough: parse copies paths and typed text
  // into strings of their own.
  return parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, script, error);
}

// The pending keys need their own test: a text leaves typing_ before the keys of its last
// character are delivered.
bool InputScript::finished() const {
  return next_event_ == events_.size() && next_typed_ == typed_.size() && typing_.empty() &&
         pending_next_ == pending_count_;
}

// The standard heap functions put the greatest element in front; passing "later" where they expect
// "less" brings the earliest frame, and within it the earliest line, there instead.
bool InputScript::comes_later(std::size_t a, std::size_t b) const {
  const Typed& x = typed_[a];
  const Typed& y = typed_[b];
  return x.frame != y.frame ? x.frame > y.frame : x.line > y.line;
}

// Takes in the texts whose first character is due. Only texts not yet begun are looked at, whose
// frames are still the sorted ones; play_until moves the frame of a begun text on.
void InputScript::start_typing_until(std::uint64_t frame) {
  auto later = [this](std::size_t a, std::size_t b) { return comes_later(a, b); };
  while (next_typed_ < typed_.size() && typed_[next_typed_].frame <= frame) {
    typing_.push_back(next_typed_++);
    std::push_heap(typing_.begin(), typing_.end(), later);
  }
}

// Each turn of the loop delivers one event or expands one character into pending_, whose keys the
// following turns deliver before anything else, so no other event falls between a character's
// keys.
void InputScript::play_until(std::uint64_t frame,
                             const std::function<void(const InputEvent&)>& deliver) {
  auto later = [this](std::size_t a, std::size_t b) { return comes_later(a, b); };
  for (;;) {
    // A character's keys left over when delivering one ended the run.
    if (pending_next_ < pending_count_) {
      // The position moves on before deliver runs, so an event is not handed out twice if deliver
      // does not return normally.
      deliver(pending_[pending_next_++]);
      continue;
    }
    start_typing_until(frame);
    const bool event_due = next_event_ < events_.size() && events_[next_event_].frame <= frame;
    const Typed* typing = typing_.empty() ? nullptr : &typed_[typing_.front()];
    const bool typing_due = typing != nullptr && typing->frame <= frame;
    if (!event_due && !typing_due) return;
    // Of the two, the earlier frame, and of one frame the earlier line.
    const bool event_first =
        event_due &&
        (!typing_due || events_[next_event_].frame < typing->frame ||
         (events_[next_event_].frame == typing->frame && event_lines_[next_event_] < typing->line));
    if (event_first) {
      deliver(events_[next_event_++].event);
      continue;
    }
    // The text must be out of the heap while its frame, which the heap is ordered by, changes.
    // pop_heap moves it to the back, from where it is either pushed in again or dropped.
    std::pop_heap(typing_.begin(), typing_.end(), later);
    Typed& t = typed_[typing_.back()];
    pending_count_ = typed_events(t.text[t.next], pending_);
    pending_next_ = 0;
    ++t.next;
    ++t.frame;
    if (t.next < t.text.size()) {
      std::push_heap(typing_.begin(), typing_.end(), later);
    } else {
      typing_.pop_back();
      // Swapping frees the buffer of a finished text; its entry stays in typed_, since the heap
      // and next_typed_ go by index.
      std::string().swap(t.text);
    }
  }
}

}  // namespace pc
