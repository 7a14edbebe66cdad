// What the attack tests share: fixtures, ways to run the tools and act as a
// second user, and the table every attack belongs to. Each attack is a
// function run in a fresh temporary folder; the tables of attacks live in
// the attack_*.cpp files of one test program, instantiated over AttackTest.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace testsupport {

struct Attack {
  const char* name;
  bool needs_root;
  void (*run)(const TempDir& dir);
};

class AttackTest : public ::testing::TestWithParam<Attack> {};
void PrintTo(const Attack& a, std::ostream* os);
// The name a case of an attack table is shown under.
std::string attack_name(const ::testing::TestParamInfo<Attack>& info);

struct FileState {
  Bytes content;
  mode_t mode;
  uid_t uid;
  bool operator==(const FileState&) const = default;
};
FileState state_of(const std::string& path);

// A palette of 6-bit levels, and an n x n CEL tile, each a pattern from `seed`.
Bytes six_bit_palette(unsigned seed);
Bytes tile(std::uint16_t n, unsigned seed = 5);
// An RSD of `sizes` (width, height) sprites, pixels a pattern.
Bytes rsd_bytes(const std::vector<std::pair<unsigned, unsigned>>& sizes);

// A tool run with standard error captured and a 60-second timeout.
RunResult run(const char* program, const std::vector<std::string>& args, RunOptions o = {});
RunOptions as_other_user();

// A root-only file outside the folders the attacker can write.
std::string make_victim(const TempDir& dir);
// A symbolic link owned by the unprivileged user.
void plant_link(const std::string& to, const std::string& at);
// A sticky, world-writable folder in `dir`.
std::string sticky_folder(const TempDir& dir);

// Starts `argv` with standard output and error thrown away; returns its pid.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// Runs `body` in a forked child; its result is the child's exit status.
int in_child(const std::function<int()>& body);

// A 1-bit grey PNG of width x height, every pixel black: deflate squeezes
// it to a few bytes per row, so its file is tiny whatever its size.
void write_bomb(const std::string& path, png_uint_32 width, png_uint_32 height);
// The first 33 bytes of a PNG: signature and a header chunk claiming an
// RGB picture of width x height, with nothing after it.
Bytes png_header_only(std::uint32_t width, std::uint32_t height);

}  // namespace testsupport
