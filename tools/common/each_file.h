// The command line shared by the tools that rewrite CEL files in place:
// one or more file names, each treated in turn as if it were the only one,
// and --help and --version.
#pragma once

#include <cstdio>
#include <cstring>
#include <span>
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

// What a tool's file of this kind says when none is named, as it always has.
inline constexpr const char* kNoFileLine = "Could not open file";

// Runs `treat` on every file named in `args` (the program's name left out),
// in order, whatever became of the ones before. A failure's line goes to
// `out` and its reason, after the tool's and the file's names, to `err`,
// the file's name quoted as base/quote.h quotes names for messages.
// Status 0 when every file succeeded; 1 when any failed or none was named;
// 2 for an option the tool does not know. "--" ends the options, so that a
// file whose name begins with "-" can be named after it.
template <typename Treat>
int run_on_each_file(std::span<const char* const> args, const ToolText& text, std::FILE* out,
                     std::FILE* err, Treat&& treat);

namespace each_file {
enum class Parsed { kFiles, kDone };
// Handles --help, --version and unknown options, setting `status`.
Parsed parse(std::span<const char* const> args, const ToolText& text, std::FILE* out,
             std::FILE* err, int& status);
bool is_file_argument(const char* arg, bool options_ended);
void report(const ToolText& text, const char* file, const Outcome& outcome, std::FILE* out,
            std::FILE* err);
}  // namespace each_file

template <typename Treat>
int run_on_each_file(std::span<const char* const> args, const ToolText& text, std::FILE* out,
                     std::FILE* err, Treat&& treat) {
  int status = 0;
  if (each_file::parse(args, text, out, err, status) == each_file::Parsed::kDone) return status;
  bool options_ended = false;
  bool any = false;
  for (const char* arg : args) {
    if (arg == nullptr) break;
    if (!options_ended && std::strcmp(arg, "--") == 0) {
      options_ended = true;
      continue;
    }
    if (!each_file::is_file_argument(arg, options_ended)) continue;
    any = true;
    const Outcome outcome = treat(arg);
    if (!outcome.ok()) {
      status = 1;
      each_file::report(text, arg, outcome, out, err);
    }
  }
  if (!any) {
    each_file::report(text, nullptr, Outcome{kNoFileLine, "no file named"}, out, err);
    return 1;
  }
  return status;
}

}  // namespace tools
