#include "tools/common/each_file.h"

#include <cstdio>
#include <cstring>

namespace tools::each_file {

bool is_file_argument(const char* arg, bool options_ended) {
  // A lone "-" is a file name, as it is to most tools.
  return options_ended || arg[0] != '-' || arg[1] == '\0';
}

Parsed parse(int argc, char** argv, const ToolText& text, int& first_file, int& status) {
  first_file = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--") == 0) break;
    if (is_file_argument(a, false)) continue;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(text.usage, stdout);
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return Parsed::kDone;
    }
    if (std::strcmp(a, "--version") == 0) {
      std::printf("%s %s\n", text.name, text.version);
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return Parsed::kDone;
    }
    std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", text.name, a, text.name);
    status = 2;
    return Parsed::kBadOption;
  }
  return Parsed::kFiles;
}

void report(const ToolText& text, const char* file, const Outcome& outcome) {
  // The line keeps its place on standard output; the reason follows it.
  std::puts(outcome.line);
  std::fflush(stdout);
  if (file) {
    std::fprintf(stderr, "%s: %s: %s\n", text.name, file, outcome.reason.c_str());
  } else {
    std::fprintf(stderr, "%s: %s; try '%s --help'\n", text.name, outcome.reason.c_str(), text.name);
  }
}

}  // namespace tools::each_file
