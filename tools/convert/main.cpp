// celconv COMMAND ARGUMENTS...: the kit's files to and from PNG.
#include <cstdio>

#include "tools/convert/celconv.h"

int main(int argc, char** argv) {
  const char* const* args = argv;
  return celconv::run_celconv({args + (argc > 0 ? 1 : 0), args + argc}, stdout, stderr);
}
