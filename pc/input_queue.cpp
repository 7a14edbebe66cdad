/*
 * Buffers events in one vector: add overwrites the last element when a move follows a move of its
 * kind, and take swaps the whole vector for an empty one.
 */
#include "pc/input_queue.h"

#include <utility>

namespace pc {

namespace {

bool is_move(InputEvent::Kind kind) {
  return kind == InputEvent::Kind::mouse_move || kind == InputEvent::Kind::joystick_move;
}

}  // namespace

void InputQueue::add(InputEvent event) {
  if (is_move(event.kind) && !events_.empty() && events_.back().kind == event.kind) {
    events_.back() = std::move(event);
    return;
  }
  events_.push_back(std::move(event));
}

std::vector<InputEvent> InputQueue::take() {
  std::vector<InputEvent> taken;
  taken.swap(events_);
  return taken;
}

}  // namespace pc
