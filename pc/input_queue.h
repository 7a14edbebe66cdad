// The input a front end (the window, the page's canvas) received between two
// retraces, held until the next one hands it to the machine. Moves are
// coalesced: only where the pointer or the stick is at the retrace matters,
// so a move directly after another of the same kind replaces it, while
// keys and buttons keep their order and number.
#pragma once

#include <vector>

#include "pc/input_script.h"

namespace pc {

class InputQueue {
 public:
  void add(InputEvent event);
  // Everything added since the last take, in order; the queue is left empty,
  // so that feeding the events (a key may end the run or close the window)
  // can add to it again.
  std::vector<InputEvent> take();
  bool empty() const { return events_.empty(); }

 private:
  std::vector<InputEvent> events_;
};

}  // namespace pc
