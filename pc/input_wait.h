// How a BIOS service that finds no input lets time pass. The machine decides:
// a frame goes by (and with it whatever input arrives then), or, when no
// input can ever come again, the run ends (see machine.h).
#pragma once

namespace pc {

class InputWait {
 public:
  virtual ~InputWait() = default;
  // The program must have input before it can go on and there is none yet.
  virtual void wait_for_input() = 0;
  // The program has looked for input; it may or may not have found some.
  virtual void input_polled() = 0;
};

}  // namespace pc
