// The page's one module of the kit's programs: tiltbig, tiltsmall, greyout,
// celconv and rasterview, told apart by the program name a run is started
// under (argv[0]), each run exactly as the program's own main runs it; and
// the kind test they share, for the page to ask without running one.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "base/standard_output.h"
#include "formats/kind.h"
#include "pc/run_ended.h"
#include "tools/convert/celconv.h"
#include "tools/greyout/grey_cel.h"
#include "tools/tilt/tilt.h"
#include "tools/view/viewer.h"

namespace {

int run_named(int argc, char** argv) {
  const char* const* all = argv;
  const std::span<const char* const> args(all + 1, all + argc);
  const char* slash = std::strrchr(argv[0], '/');
  const char* name = slash ? slash + 1 : argv[0];
  const bool big = std::strcmp(name, "tiltbig") == 0;
  if (big || std::strcmp(name, "tiltsmall") == 0) {
    base::check_standard_output_at_exit(argv[0]);
    return tilt::run_tilt(big ? tilt::kBigTile : tilt::kSmallTile, args, stdout, stderr);
  }
  if (std::strcmp(name, "greyout") == 0) {
    base::check_standard_output_at_exit("greyout");
    return greyout::run_greyout(args, stdout, stderr);
  }
  if (std::strcmp(name, "celconv") == 0) {
    base::check_standard_output_at_exit("celconv");
    return celconv::run_celconv(args, stdout, stderr);
  }
  if (std::strcmp(name, "rasterview") == 0) return rasterview::run_rasterview(argc, argv);
  std::fprintf(stderr, "%s: not a program of this module\n", name);
  return 127;
}

}  // namespace

// The kind of the `size` bytes at `bytes`, by the name of its format (as
// `celconv info` prints it), or a tab and the reason for bytes of no kind.
// The answer lasts until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* rasterkit_kind(const std::uint8_t* bytes,
                                                           std::size_t size) {
  static std::string answer;
  const formats::Result<formats::Kind> kind = formats::identify({bytes, size});
  answer = kind ? std::string(formats::format_name(kind.value())) : "\t" + kind.message();
  return answer.c_str();
}

int main(int argc, char** argv) {
  if (argc < 1) return 127;
  return pc::run_program([&] { return run_named(argc, argv); });
}
