// A program's end when the machine ends its run.
#include "pc/run_ended.h"

#include <cstdio>

namespace pc {

int run_program(const std::function<int()>& body) {
  try {
    return body();
  } catch (const RunEnded& ended) {
    if (ended.reported()) std::fprintf(stderr, "pcemu: %s\n", ended.what());
    std::fflush(stderr);
    return ended.status();
  }
}

}  // namespace pc
