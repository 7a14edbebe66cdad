// Byte buffers with guard bytes on both sides, and comparisons that name the
// first differing byte, for showing that a routine writes only where it should.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterlib/clip.h"

namespace testsupport {

// The guards reach past any byte that a 16-bit x and an 8-bit row could
// address from either end, so even an unclipped stray write lands in them.
class GuardedBuffer {
 public:
  static constexpr std::size_t kGuard = std::size_t{1} << 17;
  static constexpr std::uint8_t kGuardByte = 0xE7;

  explicit GuardedBuffer(std::size_t size, std::uint8_t fill = 0)
      : size_(size), mem_(size + 2 * kGuard, kGuardByte) {
    std::fill(data(), data() + size, fill);
  }

  std::uint8_t* data() { return mem_.data() + kGuard; }
  const std::uint8_t* data() const { return mem_.data() + kGuard; }
  std::size_t size() const { return size_; }
  std::vector<std::uint8_t> contents() const { return {data(), data() + size_}; }

  ::testing::AssertionResult guards_intact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (mem_[kGuard - 1 - i] != kGuardByte) {
        return ::testing::AssertionFailure() << "byte " << i + 1 << " before the buffer written";
      }
      if (mem_[kGuard + size_ + i] != kGuardByte) {
        return ::testing::AssertionFailure() << "byte " << i << " after the buffer written";
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  std::size_t size_;
  std::vector<std::uint8_t> mem_;
};

// A frame buffer with guards, filled with one colour or a pattern.
inline GuardedBuffer guarded_frame(std::uint8_t fill) {
  return GuardedBuffer(rasterlib::kFrameBytes, fill);
}

// Equal contents; on a difference, reports how many bytes differ and where
// the first one is (as a pixel when the buffers are frames).
inline ::testing::AssertionResult same_bytes(const std::uint8_t* expected,
                                             const std::uint8_t* actual, std::size_t n) {
  std::size_t first = n;
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (expected[i] != actual[i]) {
      if (count++ == 0) first = i;
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << count << " bytes differ, first at byte " << first;
  if (n == static_cast<std::size_t>(rasterlib::kFrameBytes)) {
    failure << " (x " << first % rasterlib::kWidth << ", row " << first / rasterlib::kWidth << ")";
  }
  return failure << ": expected " << int{expected[first]} << ", got " << int{actual[first]};
}

inline ::testing::AssertionResult same_bytes(const std::vector<std::uint8_t>& expected,
                                             const std::uint8_t* actual) {
  return same_bytes(expected.data(), actual, expected.size());
}

}  // namespace testsupport
