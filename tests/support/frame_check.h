// A guarded frame buffer seen as a set of pixels, and a check that names the
// pixels a drawing got wrong, for tests of routines that draw figures.
#pragma once

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <ostream>
#include <set>

#include "rasterlib/clip.h"
#include "support/guarded_buffer.h"

namespace testsupport {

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

// A frame of 0 bytes between guards, seen as pixels.
class GuardedFrame {
 public:
  std::uint8_t* fb() { return buf_.data(); }
  std::uint8_t at(int x, int y) const { return buf_.data()[y * rasterlib::kWidth + x]; }
  ::testing::AssertionResult guards_intact() const { return buf_.guards_intact(); }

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
    if (auto guards = guards_intact(); !guards) {
      failure << " " << guards.message();
      ok = false;
    }
    return ok ? ::testing::AssertionSuccess() : failure;
  }

 private:
  GuardedBuffer buf_ = guarded_frame(0);
};

}  // namespace testsupport
