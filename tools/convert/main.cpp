// celconv COMMAND ARGUMENTS...: the kit's files to and from PNG.
#include <cstdio>

#include "base/standard_output.h"
#include "base/temp_cleanup.h"
#include "tools/convert/celconv.h"

int main(int argc, char** argv) {
  base::check_standard_output_at_exit("celconv");
  // From the start, so that a write at the file size limit fails as any
  // other would, and a signal removes whatever temporary the run made.
  base::catch_ending_signals();
  const char* const* args = argv;
  return celconv::run_celconv({args + (argc > 0 ? 1 : 0), args + argc}, stdout, stderr);
}
