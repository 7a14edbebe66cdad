// Outputs written through a temporary.
#include "tools/convert/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace celconv {
namespace {

// The conversion in place that the run under way holds, if any. A run of
// the converter is one at a time in a process, as its warning stream is
// (kit_files.cpp), and the page's build has no thread-local storage.
ConversionInPlace* innermost = nullptr;

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

std::string refusal_reason(const char* step, const base::Failure& why) {
  if (why.refusal == base::Refusal::kFolder || why.refusal == base::Refusal::kNotRegular ||
      why.refusal == base::Refusal::kProtectedSymlink || why.refusal == base::Refusal::kLink ||
      why.refusal == base::Refusal::kDanglingLink || why.refusal == base::Refusal::kExists ||
      why.refusal == base::Refusal::kOthersFifo) {
    return why.text();
  }
  if (why.refusal == base::Refusal::kLocked) return "was not written: it " + why.text();
  return std::string(step) + why.text();
}

ConversionInPlace::ConversionInPlace(const std::string& output,
                                     const std::vector<std::string>& inputs)
    : output_(output), outer_(innermost) {
  struct stat st;
  if (stat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    for (const std::string& in : inputs) {
      if (same_file(in, output)) same_inputs_.push_back(in);
    }
  }
  if (!same_inputs_.empty() && !out_.begin(output.c_str(), base::Target::kExisting)) {
    same_inputs_.clear();
    // Waiting once for another program's lock is enough.
    if (out_.failure().refusal == base::Refusal::kLocked) {
      fail_file_system(output, refusal_reason("cannot be written: ", out_.failure()),
                       out_.failure().error_number());
    }
  }
  innermost = this;
}

ConversionInPlace::~ConversionInPlace() {
  innermost = outer_;
}

base::FileReplacement* ConversionInPlace::output(const std::string& name) {
  ConversionInPlace* held = innermost;
  return held != nullptr && !held->same_inputs_.empty() && name == held->output_ ? &held->out_
                                                                                 : nullptr;
}

base::FileReplacement* ConversionInPlace::input(const std::string& name) {
  ConversionInPlace* held = innermost;
  if (held == nullptr) return nullptr;
  for (const std::string& in : held->same_inputs_) {
    if (in == name) return &held->out_;
  }
  return nullptr;
}

void begin_output(base::FileReplacement& out, const std::string& name) {
  if (!out.begin_or_create(name.c_str())) {
    fail_file_system(name, refusal_reason("cannot be written: ", out.failure()),
                     out.failure().error_number());
  }
}

void commit_output(base::FileReplacement& out, const std::string& name) {
  if (out.commit()) return;
  const base::Failure& why = out.failure();
  // The new content is in place: the message must not say otherwise.
  if (why.refusal == base::Refusal::kFolderNotSynced) {
    fail_file_system(name, why.text(), why.error_number());
  }
  fail_file_system(name, "could not be written: " + out.reason(), why.error_number());
}

void write_or_fail(base::FileReplacement& out, const std::string& name, const void* data,
                   std::size_t size) {
  if (!out.write_all(data, size)) {
    fail_file_system(name, "could not be written: " + out.reason(), out.failure().error_number());
  }
}

}  // namespace celconv
