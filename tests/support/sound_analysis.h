// Reading a tone back out of speaker samples, for the sound tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr double kSampleRate = 44100;

// The fundamental frequency in Hz of the samples, from the first and last
// upward crossings of their mean (interpolated between samples), so that a
// square wave and a narrow pulse are measured alike; 0 when there are fewer
// than two crossings.
inline double fundamental(const std::int16_t* s, std::size_t n) {
  if (n < 2) return 0;
  double mean = 0;
  for (std::size_t i = 0; i < n; ++i) mean += s[i];
  mean /= static_cast<double>(n);
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double a = s[i - 1] - mean, b = s[i] - mean;
    if (a < 0 && b >= 0) {
      const double at = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * kSampleRate / (last - first);
}

inline double fundamental(const std::vector<std::int16_t>& s) {
  return fundamental(s.data(), s.size());
}

inline bool silent(const std::int16_t* s, std::size_t n) {
  return std::all_of(s, s + n, [](std::int16_t v) { return v == 0; });
}

// Where the sound is: the first sample that is not 0 and one past the last;
// {0, 0} for silence.
struct Span {
  std::size_t begin = 0, end = 0;
};
inline Span sounding_span(const std::vector<std::int16_t>& s) {
  Span span;
  auto first = std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; });
  if (first == s.end()) return span;
  auto last = std::find_if(s.rbegin(), s.rend(), [](std::int16_t v) { return v != 0; });
  span.begin = static_cast<std::size_t>(first - s.begin());
  span.end = static_cast<std::size_t>(s.rend() - last);
  return span;
}

}  // namespace testsupport
