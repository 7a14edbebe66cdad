#include "tools/common/each_file.h"

#include "base/quote.h"

namespace tools::each_file {
namespace {

// An option as the message about it shows it: in single quotes as always,
// and in the shell's $'...' form where it holds control bytes, so that it
// cannot reach the terminal as an escape sequence.
std::string quoted_option(const char* option) {
  const std::string q = base::quote(option);
  return q.front() == '\'' || q.front() == '$' ? q : "'" + q + "'";
}

}  // namespace

bool is_file_argument(const char* arg, bool options_ended) {
  // A lone "-" is a file name, as it is to most tools.
  return options_ended || arg[0] != '-' || arg[1] == '\0';
}

Parsed parse(std::span<const char* const> args, const ToolText& text, std::FILE* out,
             std::FILE* err, int& status) {
  for (const char* a : args) {
    if (a == nullptr || std::strcmp(a, "--") == 0) break;
    if (is_file_argument(a, false)) continue;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(text.usage, out);
      status = std::fflush(out) == 0 ? 0 : 1;
      return Parsed::kDone;
    }
    if (std::strcmp(a, "--version") == 0) {
      std::fprintf(out, "%s %s\n", text.name, text.version);
      status = std::fflush(out) == 0 ? 0 : 1;
      return Parsed::kDone;
    }
    std::fprintf(err, "%s: unknown option %s\nTry '%s --help'.\n", text.name,
                 quoted_option(a).c_str(), text.name);
    status = 2;
    return Parsed::kDone;
  }
  return Parsed::kFiles;
}

void report(const ToolText& text, const char* file, const Outcome& outcome, std::FILE* out,
            std::FILE* err) {
  // The line keeps its place on standard output; the reason follows it.
  std::fprintf(out, "%s\n", outcome.line);
  std::fflush(out);
  if (file) {
    // Quoted as the converter quotes names, so that a newline in one cannot
    // split the message and an escape sequence cannot reach the terminal.
    std::fprintf(err, "%s: %s: %s\n", text.name, base::quote(file).c_str(), outcome.reason.c_str());
  } else {
    std::fprintf(err, "%s: %s; try '%s --help'\n", text.name, outcome.reason.c_str(), text.name);
  }
}

}  // namespace tools::each_file
