// greyout FILE...: turns CEL pictures' palettes into grey shades in place.
#include <cstdio>

#include "base/standard_output.h"
#include "base/temp_cleanup.h"
#include "pc/run_ended.h"
#include "tools/greyout/grey_cel.h"

int main(int argc, char** argv) {
  base::check_standard_output_at_exit("greyout");
  // From the start, so that a write at the file size limit fails as any
  // other would, and a signal removes whatever temporary the run made.
  base::catch_ending_signals();
  const char* const* args = argv;
  return pc::run_program([&] {
    return greyout::run_greyout({args + (argc > 0 ? 1 : 0), args + argc}, stdout, stderr);
  });
}
