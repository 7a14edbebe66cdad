// The converter's whole run as a function, so that the program, the tests,
// the fuzz checks and other front ends (a browser module, bindings) share it,
// messages and exit status included.
#pragma once

#include <cstdio>
#include <span>

namespace celconv {

// Exit statuses of a run.
inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = 1;          // nothing was written
inline constexpr int kBadCommandLine = 2;  // nothing was tried

// The version the program reports (--version).
extern const char* const kVersion;

// One run of celconv on the command line `args`, the program's name left out
// (argv + 1 up to argv + argc). What the program prints on standard output
// (help, version, info's fields) goes to `out`, its messages to `err`, byte
// for byte as the program prints them. Returns the exit status.
int run_celconv(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace celconv
