// A frame buffer with guard bytes on both sides, and a check that names the
// pixels a drawing got wrong, for tests of routines that draw figures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "rasterlib/clip.h"

struct Pixel {
  int x = 0;
  int y = 0;
  friend auto operator<=>(const Pixel&, const Pixel&) = default;
};
using Pixels = std::set<Pixel>;

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << '(' << p.x << ", " << p.y << ')';
}

inline bool in_frame(Pixel p) {
  return p.x >= 0 && p.x < rasterlib::kWidth && p.y >= 0 && p.y < rasterlib::kHeight;
}

// 64,000 bytes of 0 between guards that reach past any byte a 16-bit offset
// could name from the frame's start, so a stray write lands in them.
class GuardedFrame {
 public:
  static constexpr std::size_t kGuard = std::size_t{1} << 17;
  static constexpr std::uint8_t kGuardByte = 0xE7;

  GuardedFrame() : mem_(rasterlib::kFrameBytes + 2 * kGuard, kGuardByte) {
    std::fill(fb(), fb() + rasterlib::kFrameBytes, std::uint8_t{0});
  }

  std::uint8_t* fb() { return mem_.data() + kGuard; }
  std::uint8_t at(int x, int y) const { return mem_[kGuard + y * rasterlib::kWidth + x]; }

  // Pixels holding anything but 0.
  Pixels lit() const {
    Pixels out;
    for (int y = 0; y < rasterlib::kHeight; ++y) {
      for (int x = 0; x < rasterlib::kWidth; ++x) {
        if (at(x, y) != 0) out.insert({x, y});
      }
    }
    return out;
  }

  bool guards_intact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (mem_[i] != kGuardByte || mem_[kGuard + rasterlib::kFrameBytes + i] != kGuardByte) {
        return false;
      }
    }
    return true;
  }

  // Exactly the expected pixels hold `ink`, every other byte is still 0 and
  // the guards are untouched; on failure, lists what is missing and extra.
  ::testing::AssertionResult shows(const Pixels& expected, std::uint8_t ink) const {
    Pixels got = lit();
    auto failure = ::testing::AssertionFailure();
    bool ok = true;
    for (Pixel p : expected) {
      if (!got.contains(p)) {
        failure << " missing " << p;
        ok = false;
      } else if (at(p.x, p.y) != ink) {
        failure << " wrong colour " << int{at(p.x, p.y)} << " at " << p;
        ok = false;
      }
    }
    for (Pixel p : got) {
      if (!expected.contains(p)) {
        failure << " extra " << p;
        ok = false;
      }
    }
    if (!guards_intact()) {
      failure << " bytes outside the frame written";
      ok = false;
    }
    return ok ? ::testing::AssertionSuccess() : failure;
  }

 private:
  std::vector<std::uint8_t> mem_;
};
