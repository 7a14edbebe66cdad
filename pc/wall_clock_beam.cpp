// The real-time retrace signal.
#include "pc/wall_clock_beam.h"

#include <chrono>
#include <thread>

namespace pc {
namespace {

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
// Position within a frame in parts of kNsPerSecond: elapsed * 70 counts
// kNsPerSecond parts per frame, so the arithmetic stays exact in integers.
constexpr std::uint64_t kRetraceStartPart =
    kNsPerSecond * WallClockBeam::kDisplayedLines / WallClockBeam::kLinesPerFrame;

}  // namespace

std::uint64_t SteadyTime::now_ns() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

void SteadyTime::sleep_ns(std::uint64_t ns) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

WallClockBeam::WallClockBeam(TimeSource& time) : time_(time), start_ns_(time.now_ns()) {}

WallClockBeam::Phase WallClockBeam::phase_at(std::uint64_t ns) const {
  std::uint64_t parts = (ns - start_ns_) * kFramesPerSecond;
  std::uint64_t frame = parts / kNsPerSecond;
  std::uint64_t within = parts % kNsPerSecond;
  if (within >= kRetraceStartPart) return {frame, true, 0};
  // Rounded up, so that a sleep of this length ends inside the retrace.
  std::uint64_t wait = (kRetraceStartPart - within + kFramesPerSecond - 1) / kFramesPerSecond;
  return {frame, false, wait};
}

bool WallClockBeam::sample_retrace() {
  Phase p = phase_at(time_.now_ns());
  bool polling = !p.in_retrace && polled_ && polled_frame_ == p.frame;
  polled_ = !p.in_retrace;
  polled_frame_ = p.frame;
  if (polling) time_.sleep_ns(p.ns_to_retrace);
  return p.in_retrace;
}

std::uint64_t WallClockBeam::retrace_count() {
  Phase p = phase_at(time_.now_ns());
  return p.frame + (p.in_retrace ? 1 : 0);
}

}  // namespace pc
