// The page's one module of the kit's batch programs: tiltbig, tiltsmall,
// greyout, celconv and show_file, told apart by the program name a run is
// started under (argv[0]), each run exactly as the program's own main runs
// it.
#include <cstdio>
#include <cstring>
#include <span>

#include "tools/convert/celconv.h"
#include "tools/greyout/grey_cel.h"
#include "tools/tilt/tilt.h"
#include "web/show/show_file.h"

namespace {

int greyout_main(std::span<const char* const> args) {
  const char* failure = greyout::grey_cel(args.empty() ? nullptr : args[0]);
  if (failure == nullptr) return 0;
  std::puts(failure);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 127;
  const char* const* all = argv;
  const std::span<const char* const> args(all + 1, all + argc);
  const char* slash = std::strrchr(argv[0], '/');
  const char* name = slash ? slash + 1 : argv[0];
  if (std::strcmp(name, "tiltbig") == 0) return tilt::run_tilt(tilt::kBigTile, args, stdout);
  if (std::strcmp(name, "tiltsmall") == 0) return tilt::run_tilt(tilt::kSmallTile, args, stdout);
  if (std::strcmp(name, "greyout") == 0) return greyout_main(args);
  if (std::strcmp(name, "celconv") == 0) return celconv::run_celconv(args, stdout, stderr);
  if (std::strcmp(name, "show_file") == 0) return run_show_file(args);
  std::fprintf(stderr, "%s: not a program of this module\n", name);
  return 127;
}
