// A program's end when the machine ends its run.
#include "pc/run_ended.h"

#include <cstdio>

#include "pc/machine.h"

namespace pc {

int run_program(const std::function<int()>& body) {
  int status = 0;
  try {
    status = body();
  } catch (const RunEnded& ended) {
    if (ended.reported()) std::fprintf(stderr, "pcemu: %s\n", ended.what());
    status = ended.status();
  }
  // The end-of-run screenshot and the recording are taken now rather than
  // as the process goes, so that their failure can still fail the run.
  if (Machine* m = default_machine_if_made()) {
    m->end_run();
    if (status == 0 && m->an_output_failed()) status = kOutputFailedStatus;
  }
  std::fflush(stderr);
  return status;
}

}  // namespace pc
