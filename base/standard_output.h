// A program's standard output that fails the run when it cannot be written:
// to a closed pipe (SIGPIPE is ignored, so the write fails instead of
// killing the run) or to a full disk (the buffer is flushed and closed at
// exit and checked). The run then ends with status 1 and one line on
// standard error, "PROGRAM: standard output: REASON".
#pragma once

namespace base {

// Call once, early in main. `program` must outlive the run.
void check_standard_output_at_exit(const char* program);

}  // namespace base
