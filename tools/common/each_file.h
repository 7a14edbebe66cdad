// The command line shared by the tools that rewrite CEL files in place:
// one or more file names, each treated in turn as if it were the only one,
// and --help and --version.
#pragma once

#include <string>

namespace tools {

// How one file fared: nothing on success; otherwise the tool's one line for
// standard output and, for standard error, why (the system's error, or what
// in the file was wrong).
struct Outcome {
  const char* line = nullptr;
  std::string reason;
  bool ok() const { return line == nullptr; }
};

struct ToolText {
  const char* name;     // as the user types it
  const char* version;  // the kit's version
  const char* usage;    // the --help text, ending in a newline
};

// Runs `treat` on every file named in argv, in order, whatever became of the
// ones before. Status 0 when every file succeeded, 1 when any failed or none
// was named (the one-file message, "Could not open file", is then printed as
// it always was), 2 for an option the tool does not know. "--" ends the
// options, so a file whose name begins with "-" can be named after it.
template <typename Treat>
int run_on_each_file(int argc, char** argv, const ToolText& text, Treat&& treat);

// What the template needs, kept out of line.
namespace each_file {
enum class Parsed { kFiles, kDone, kBadOption };
Parsed parse(int argc, char** argv, const ToolText& text, int& first_file, int& status);
bool is_file_argument(const char* arg, bool options_ended);
void report(const ToolText& text, const char* file, const Outcome& outcome);
inline constexpr const char* kNoFile = "Could not open file";
}  // namespace each_file

template <typename Treat>
int run_on_each_file(int argc, char** argv, const ToolText& text, Treat&& treat) {
  int first = 0;
  int status = 0;
  if (each_file::parse(argc, argv, text, first, status) != each_file::Parsed::kFiles) return status;
  bool options_ended = false;
  bool any = false;
  bool all_ok = true;
  for (int i = first; i < argc; ++i) {
    if (!options_ended && std::string(argv[i]) == "--") {
      options_ended = true;
      continue;
    }
    if (!each_file::is_file_argument(argv[i], options_ended)) continue;
    any = true;
    const Outcome outcome = treat(argv[i]);
    if (!outcome.ok()) {
      all_ok = false;
      each_file::report(text, argv[i], outcome);
    }
  }
  if (!any) {
    each_file::report(text, nullptr, Outcome{each_file::kNoFile, "no file named"});
    return 1;
  }
  return all_ok ? 0 : 1;
}

}  // namespace tools
