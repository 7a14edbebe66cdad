// The table of checks by target name, and how a fuzz target reports a failure.
#include <cstdio>
#include <cstdlib>

#include "fuzz/checks/checks.h"

namespace fuzzcheck {

std::span<const Target> targets() {
  static constexpr Target kTargets[] = {
      {"load_cel", load_cel},
      {"load_rsd", load_rsd},
      {"pcx", pcx},
      {"load_pal", load_pal},
      {"greyout", greyout},
      {"tiltbig", tiltbig},
      {"tiltsmall", tiltsmall},
      {"celconv", celconv},
      {"codecs", codecs},
      {"input_script", input_script},
      {"celconv_reads", celconv_reads},
      {"celconv_commands", celconv_commands},
  };
  return kTargets;
}

int must_hold(const std::string& failure) {
  if (failure.empty()) return 0;
  std::fprintf(stderr, "check failed: %s\n", failure.c_str());
  std::abort();
}

}  // namespace fuzzcheck
