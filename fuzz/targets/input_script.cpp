// libFuzzer entry: every input through the input_script check.
#include <cstddef>
#include <cstdint>

#include "fuzz/checks/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzcheck::must_hold(fuzzcheck::input_script({data, size}));
}
