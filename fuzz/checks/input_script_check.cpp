// Input scripts (PCEMU_INPUT): any bytes either parse into events that are
// in frame order, lie on the screen and read back the same once written out
// again, or fail with the number of the line at fault and no events.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/checks/checks.h"
#include "pc/input_script.h"

namespace fuzzcheck {

std::string input_script(Input file) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  std::vector<pc::TimedEvent> events;
  std::string error;
  if (!pc::parse_input_script(text, events, error)) {
    if (!events.empty()) return "a refused script left events";
    if (error.rfind("line ", 0) != 0) return "a refusal names no line: " + error;
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (std::stoul(error.substr(5)) > lines) return "a refusal names a line past the end: " + error;
    return "";
  }
  std::string written;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const pc::TimedEvent& e = events[i];
    if (i > 0 && e.frame < events[i - 1].frame) return "events out of frame order";
    if (e.event.kind == pc::InputEvent::Kind::mouse_move &&
        (e.event.x < 0 || e.event.x > 319 || e.event.y < 0 || e.event.y > 199)) {
      return "a mouse event off the screen";
    }
    written += pc::format_event(e) + "\n";
  }
  std::vector<pc::TimedEvent> again;
  if (!pc::parse_input_script(written, again, error))
    return "a written script is refused: " + error;
  if (again.size() != events.size()) return "a written script reads back another number of events";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (pc::format_event(again[i]) != pc::format_event(events[i])) {
      return "a written script reads back otherwise: " + pc::format_event(again[i]);
    }
  }
  return "";
}

}  // namespace fuzzcheck
