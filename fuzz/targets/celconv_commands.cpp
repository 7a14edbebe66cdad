// libFuzzer entry: every input through the celconv_commands check.
#include <cstddef>
#include <cstdint>

#include "fuzz/checks/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzcheck::must_hold(fuzzcheck::celconv_commands({data, size}));
}
