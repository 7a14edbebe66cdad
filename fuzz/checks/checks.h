// Properties that every input must keep, one check per reader and tool.
//
// Each check writes the input to a file of its own scratch directory, runs
// the routine or the tool's whole run on it and compares what happened with
// what the file's bytes call for. The result is empty when everything held,
// otherwise a line saying what went wrong. The fuzz targets abort on such a
// line; the regression test runs every stored input through the same checks.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fuzzcheck {

using Input = std::span<const std::uint8_t>;
using Check = std::string (*)(Input);

std::string load_cel(Input file);
std::string load_rsd(Input file);
std::string pcx(Input file);
std::string load_pal(Input file);
std::string greyout(Input file);
std::string tiltbig(Input file);
std::string tiltsmall(Input file);
std::string celconv(Input file);
std::string codecs(Input file);
std::string input_script(Input file);
std::string celconv_reads(Input file);
std::string celconv_commands(Input file);

struct Target {
  const char* name;  // also the folder of its seeds and regression inputs
  Check check;
};

// Every check under its target's name.
std::span<const Target> targets();

// For the fuzz targets: prints a failed check's line and aborts, so that
// libFuzzer keeps the input.
int must_hold(const std::string& failure);

}  // namespace fuzzcheck
