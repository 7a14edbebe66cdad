// greyout FILE: turns a CEL picture's palette into grey shades in place.
#include <cstdio>

#include "base/standard_output.h"
#include "tools/greyout/grey_cel.h"

int main(int argc, char** argv) {
  base::check_standard_output_at_exit("greyout");
  const char* failure = greyout::grey_cel(argc > 1 ? argv[1] : nullptr);
  if (failure == nullptr) return 0;
  std::puts(failure);
  return 1;
}
