// The queue the window and the page hold their input in until a retrace:
// moves coalesce into the last one of a run, everything else keeps its
// order and number.
#include "pc/input_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = pc::InputEvent::Kind;

pc::InputEvent event(Kind kind, int x = 0, int y = 0) {
  pc::InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

// One letter an event, its place after it: m mouse move, j stick move,
// d key down, u key up, b button down, r button up.
std::string shown(const std::vector<pc::InputEvent>& events) {
  std::string out;
  for (const pc::InputEvent& e : events) {
    switch (e.kind) {
      case Kind::mouse_move:
        out += "m";
        break;
      case Kind::joystick_move:
        out += "j";
        break;
      case Kind::key_down:
        out += "d";
        break;
      case Kind::key_up:
        out += "u";
        break;
      case Kind::button_down:
        out += "b";
        break;
      case Kind::button_up:
        out += "r";
        break;
      default:
        out += "?";
        break;
    }
    if (e.kind == Kind::mouse_move || e.kind == Kind::joystick_move) {
      out += std::to_string(e.x) + "," + std::to_string(e.y);
    }
    out += " ";
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<pc::InputEvent> added;
  const char* taken;
};

TEST(InputQueue, MovesCoalesceIntoTheLastOfARunAndNothingElseDoes) {
  const Case cases[] = {
      {"nothing", {}, ""},
      {"moves in a row: the last place only",
       {event(Kind::mouse_move, 1, 2), event(Kind::mouse_move, 3, 4),
        event(Kind::mouse_move, 5, 6)},
       "m5,6 "},
      {"a button between moves keeps the place it was pressed at",
       {event(Kind::mouse_move, 1, 1), event(Kind::button_down), event(Kind::mouse_move, 2, 2),
        event(Kind::mouse_move, 9, 9), event(Kind::button_up)},
       "m1,1 b m9,9 r "},
      {"the stick's moves and the pointer's are kept apart",
       {event(Kind::joystick_move, -100, 0), event(Kind::mouse_move, 7, 7),
        event(Kind::joystick_move, 50, 50), event(Kind::joystick_move, 0, 0)},
       "j-100,0 m7,7 j0,0 "},
      {"keys are never merged, even the same key twice",
       {event(Kind::key_down), event(Kind::key_down), event(Kind::key_up), event(Kind::key_up)},
       "d d u u "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::InputQueue queue;
    for (const pc::InputEvent& e : c.added) queue.add(e);
    EXPECT_EQ(shown(queue.take()), c.taken);
    EXPECT_TRUE(queue.empty());
  }
}

TEST(InputQueue, AMoveAfterATakeStartsAfresh) {
  pc::InputQueue queue;
  queue.add(event(Kind::mouse_move, 1, 1));
  EXPECT_EQ(shown(queue.take()), "m1,1 ");
  // What is added while the taken events are fed waits for the next take,
  // and is not merged into a move already handed out.
  queue.add(event(Kind::mouse_move, 2, 2));
  EXPECT_FALSE(queue.empty());
  EXPECT_EQ(shown(queue.take()), "m2,2 ");
  EXPECT_EQ(shown(queue.take()), "");
}

}  // namespace
