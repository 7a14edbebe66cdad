// The converter's whole run as a function, so that the program, the tests,
// the fuzz checks and other front ends (a browser module, bindings) share it,
// messages and exit status included.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/convert/picture.h"

namespace celconv {

// Exit statuses of a run.
inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = 1;          // nothing was written
inline constexpr int kBadCommandLine = 2;  // nothing was tried

// The version the program reports (--version).
extern const char* const kVersion;

// The commands the converter knows, in the order its help lists them, each
// with its operands as the help shows them ("IN.cel OUT.png").
struct CommandSummary {
  std::string name;
  std::string operands;
};
std::vector<CommandSummary> command_summaries();

// The options the converter knows, in the order its help lists them, each
// with the name of its value as the help shows it ("FILE"; empty for a flag
// such as --nearest) and the commands that take it, in command_summaries()'s
// order.
struct OptionSummary {
  std::string name;
  std::string value;
  std::vector<std::string> commands;
};
std::vector<OptionSummary> option_summaries();

// One run of celconv on the command line `args`, the program's name left out
// (argv + 1 up to argv + argc). What the program prints on standard output
// (help, version, info's fields) goes to `out`, its messages to `err`, byte
// for byte as the program prints them. Returns the exit status.
int run_celconv(std::span<const char* const> args, std::FILE* out, std::FILE* err);

// The same run, and when a conversion fails (status 1) `failure` also
// receives the Failure, so that a front end can tell the file system's
// failures from a file that is not what it should be.
int run_celconv_reporting(std::span<const char* const> args, std::FILE* out, std::FILE* err,
                          std::optional<Failure>& failure);

}  // namespace celconv
