// Linked into the test programs that hold the reference results of the
// transfers, runs and shapes, so that CTest runs each of them once for every
// lane width of the row kernels: RASTERKIT_TEST_LANES names the width (16 or
// 32) before any test starts. The switch is the tests' own; the library
// reads no environment.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rasterlib/primitives/row_kernels.h"

namespace {

const bool forced = [] {
  const char* lanes = std::getenv("RASTERKIT_TEST_LANES");
  if (lanes == nullptr) return false;
  const int bytes = std::atoi(lanes);
  if (rasterlib::rows::force_lane_width(bytes)) return true;
  if (!rasterlib::rows::has_lane_width(bytes) && bytes == 32) {
    // A processor without AVX2: the 16-byte run covers what there is.
    std::fprintf(stderr, "no %d-byte lanes on this processor: the tests run the 16-byte ones\n",
                 bytes);
    return false;
  }
  std::fprintf(stderr, "RASTERKIT_TEST_LANES=%s: no such lane width\n", lanes);
  std::exit(2);
}();

}  // namespace
