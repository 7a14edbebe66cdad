// greyout's run as a function, so that the tool's main and the tests share it.
#pragma once

namespace greyout {

// Turns palette entries 0-254 of the CEL file `name` into grey shades through
// the screen and the video BIOS, and replaces the file with the result.
// Returns nullptr on success, otherwise the one line to report; the file is
// then as it was. Either way the display is left in text mode 3.
const char* grey_cel(const char* name);

}  // namespace greyout
