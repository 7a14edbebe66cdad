// The inner loops of the rectangle transfers and fills, in the widest lanes
// the processor has. One table per lane width; the one in use is picked from
// what the processor reports the first time any of them is asked for, so one
// build runs on every processor of its architecture.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterlib::rows {

// height rows of width bytes, each step bytes after the one before, in the
// source and the destination. The loops take the two apart: a caller whose
// source and destination can share a byte works its rows another way.
struct Rows {
  std::uint8_t* dst;
  const std::uint8_t* src;
  std::ptrdiff_t dst_step;
  std::ptrdiff_t src_step;
  int width;
  int height;
};

// One row of fill. Natively it has the shape of the C library's fill, so
// that where that fill, picked for the processor, is the quicker way to
// store a run, the table holds the fill itself and a run costs one indirect
// jump into it (a wrapper's extra jump cost about 8 % on full-width runs). In
// WebAssembly, where runs are always the lanes' own, that shape made 200
// full-width runs take 1.8 times as long in V8, so there it keeps the
// narrower one.
#if defined(__wasm__)
using RunRow = void (*)(std::uint8_t* dst, int width, std::uint8_t value);
#else
using RunRow = void* (*)(void* dst, int value, std::size_t width);
#endif

struct Kernels {
  int lane_bytes;                                   // 0 until the first call has picked a table
  void (*copy)(const Rows& r);                      // every byte
  void (*cel)(const Rows& r);                       // every byte but 0
  void (*inv)(const Rows& r);                       // every byte complemented
  void (*fill)(const Rows& r, std::uint8_t value);  // value, src unused
  RunRow run;                                       // one row of fill (RunRow above)
};

// The table in use, held by value so that a call through it costs one load.
// Until the first call it holds entries that pick the table and go on, so
// that it is never empty, even for a caller running before any constructor.
// The library is single-threaded: nothing guards the pick.
// Hidden, so that code inside the library reads it without a detour
// through the table of global addresses.
namespace detail {
extern Kernels active __attribute__((visibility("hidden")));

#define RASTERLIB_HIDDEN __attribute__((visibility("hidden")))
// The loops of 16-byte lanes, which every processor has.
RASTERLIB_HIDDEN void copy16(const Rows& r);
RASTERLIB_HIDDEN void cel16(const Rows& r);
RASTERLIB_HIDDEN void inv16(const Rows& r);
RASTERLIB_HIDDEN void fill16(const Rows& r, std::uint8_t value);
#if defined(__wasm__)
RASTERLIB_HIDDEN void run16(std::uint8_t* dst, int width, std::uint8_t value);

// WebAssembly has 16-byte lanes only. Its table is known when compiling, so
// each call through it is a direct call: the engines' indirect calls test
// the table's bounds and the callee's signature first, which cost 1,000
// fills of 16 x 16 and 200 runs a third of their time.
inline constexpr Kernels kOnlyLanes{16, copy16, cel16, inv16, fill16, run16};
#endif
#undef RASTERLIB_HIDDEN
}  // namespace detail

inline const Kernels& kernels() {
#if defined(__wasm__)
  return detail::kOnlyLanes;
#else
  return detail::active;
#endif
}

// width bytes of value from dst, through the table in use.
inline void run(std::uint8_t* dst, int width, std::uint8_t value) {
#if defined(__wasm__)
  detail::run16(dst, width, value);
#else
  detail::active.run(dst, value, static_cast<std::size_t>(width));
#endif
}

// For the tests and the benchmark, which hold each lane width to the same
// results and time them side by side: whether this processor runs lanes of
// `bytes` (16 always, 32 with AVX2 on x86-64), and running them from now on.
// force_lane_width returns false, and changes nothing, where it cannot.
bool has_lane_width(int bytes);
bool force_lane_width(int bytes);

}  // namespace rasterlib::rows
