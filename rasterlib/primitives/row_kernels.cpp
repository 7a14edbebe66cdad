// One table of row loops per lane width, and the choice between them.
#include "rasterlib/primitives/row_kernels.h"

#include <string.h>

#include <cstring>

#include "rasterlib/clip.h"
#include "rasterlib/primitives/row_lanes.h"

namespace rasterlib::rows {
namespace {

// Every row of r, n bytes each. The fields are copied out first, as the
// stores through the rows could otherwise be taken to change them.
template <class L, class Work, class N>
[[gnu::always_inline]] inline void each_row(const Work& work, const Rows& r, N n) {
  std::uint8_t* d = r.dst;
  const std::uint8_t* s = r.src;
  const std::ptrdiff_t dst_step = r.dst_step, src_step = r.src_step;
  for (int i = r.height; i > 0; --i, d += dst_step, s += src_step) row<L>(work, d, s, n);
}

// The common sprite widths get loops of their own, their lanes laid out in
// full: in a loop over a row's lanes the tests of a transparent row cost
// about a third more time (measured with 64-byte rows).
template <class L, class Work>
[[gnu::always_inline]] inline void rows_of(const Work& work, const Rows& r) {
  switch (r.width) {
    case 16:
      each_row<L>(work, r, Width<16>{});
      break;
    case 32:
      each_row<L>(work, r, Width<32>{});
      break;
    case 64:
      each_row<L>(work, r, Width<64>{});
      break;
    default:
      each_row<L>(work, r, r.width);
  }
}

// From this length on the C library's fill, picked for this processor, is
// about as quick as rows of 16-byte lanes or quicker (measured from 128 to
// 320 bytes), since it stores wider lanes where it can. Its copy is not: a
// block's rows, at most 255 bytes, copy at least as fast in the lanes.
// In WebAssembly the C library's fill is a bulk-memory instruction whose
// start-up in the browser's engine costs more than a row of a few hundred
// bytes (runs took 3.5 times their native time that way), so there rows and
// runs stay in the lanes, whatever their length.
#if defined(__wasm__)
constexpr int kLibraryFill = 1 << 30;
#else
constexpr int kLibraryFill = 128;
#endif

// flatten pulls every helper into the one function of each width, so that
// the wider one is compiled whole for its target and nothing of it is called
// out of line.
#define RASTERLIB_FLAT __attribute__((flatten))

}  // namespace

// The 16-byte lanes are named outside this file (row_kernels.h), so that
// WebAssembly, which has no other width, calls them directly.
RASTERLIB_FLAT void detail::copy16(const Rows& r) {
  rows_of<Lanes16>(Copy{}, r);
}
RASTERLIB_FLAT void detail::cel16(const Rows& r) {
  rows_of<Lanes16>(Cel{}, r);
}
RASTERLIB_FLAT void detail::inv16(const Rows& r) {
  rows_of<Lanes16>(Inv{}, r);
}
RASTERLIB_FLAT void detail::fill16(const Rows& r, std::uint8_t value) {
  if (r.width >= kLibraryFill) {
    std::uint8_t* d = r.dst;
    for (int i = r.height; i > 0; --i, d += r.dst_step) std::memset(d, value, r.width);
  } else {
    rows_of<Lanes16>(Fill{value}, r);
  }
}
#if defined(__wasm__)
// Full-width runs as stores in a straight line, as run32 has them.
RASTERLIB_FLAT void detail::run16(std::uint8_t* d, int width, std::uint8_t value) {
  if (width == kWidth) {
    row<Lanes16>(Fill{value}, d, nullptr, Width<kWidth>{});
  } else {
    row<Lanes16>(Fill{value}, d, nullptr, width);
  }
}
#endif

namespace {
using detail::cel16;
using detail::copy16;
using detail::fill16;
using detail::inv16;
#if defined(__wasm__)
using detail::run16;
constexpr Kernels kLanes16{16, copy16, cel16, inv16, fill16, run16};
#else
// Runs are the C library's fill itself: it stores wider than 16 bytes where
// the processor can, and called through the table it is entered directly,
// without the stub that a call by name goes through.
constexpr Kernels kLanes16{16, copy16, cel16, inv16, fill16, ::memset};
#endif

#if defined(RASTERLIB_HAVE_LANES32)
RASTERLIB_FLAT RASTERLIB_AVX2 void copy32(const Rows& r) {
  rows_of<Lanes32>(Copy{}, r);
}
RASTERLIB_FLAT RASTERLIB_AVX2 void cel32(const Rows& r) {
  rows_of<Lanes32>(Cel{}, r);
}
RASTERLIB_FLAT RASTERLIB_AVX2 void inv32(const Rows& r) {
  rows_of<Lanes32>(Inv{}, r);
}
RASTERLIB_FLAT RASTERLIB_AVX2 void fill32(const Rows& r, std::uint8_t value) {
  rows_of<Lanes32>(Fill{value}, r);
}
// Full-width runs, the common long run, as stores in a straight line: they
// then take about a tenth less time than the C library's fill (measured with
// 320 bytes). Other lengths go to that fill, which a loop over the lanes did
// not beat (box outlines of 122 to 318 bytes a side took 3 % longer so).
RASTERLIB_FLAT RASTERLIB_AVX2 void* run32(void* dst, int value, std::size_t width) {
  if (width != kWidth) return std::memset(dst, value, width);
  row<Lanes32>(Fill{static_cast<std::uint8_t>(value)}, static_cast<std::uint8_t*>(dst), nullptr,
               Width<kWidth>{});
  return dst;
}
constexpr Kernels kLanes32{32, copy32, cel32, inv32, fill32, run32};
#endif

const Kernels* table_for(int bytes) {
  if (bytes == 16) return &kLanes16;
#if defined(RASTERLIB_HAVE_LANES32)
  // The processor's own report, which also says whether the system saves
  // the wide registers. It may be asked for before any constructor has run,
  // hence the explicit start.
  __builtin_cpu_init();
  if (bytes == 32 && __builtin_cpu_supports("avx2")) return &kLanes32;
#endif
  return nullptr;
}

const Kernels& best_table() {
  const Kernels* k = table_for(32);
  return k ? *k : kLanes16;
}

void copy_first(const Rows& r) {
  detail::active = best_table();
  detail::active.copy(r);
}
void cel_first(const Rows& r) {
  detail::active = best_table();
  detail::active.cel(r);
}
void inv_first(const Rows& r) {
  detail::active = best_table();
  detail::active.inv(r);
}
void fill_first(const Rows& r, std::uint8_t value) {
  detail::active = best_table();
  detail::active.fill(r, value);
}
#if defined(__wasm__)
void run_first(std::uint8_t* dst, int width, std::uint8_t value) {
  detail::active = best_table();
  run(dst, width, value);
}
#else
void* run_first(void* dst, int value, std::size_t width) {
  detail::active = best_table();
  return detail::active.run(dst, value, width);
}
#endif

}  // namespace

namespace detail {
constinit Kernels active{0, copy_first, cel_first, inv_first, fill_first, run_first};
}  // namespace detail

bool has_lane_width(int bytes) {
  return table_for(bytes) != nullptr;
}

bool force_lane_width(int bytes) {
  const Kernels* k = table_for(bytes);
  if (k == nullptr) return false;
  detail::active = *k;
  return true;
}

}  // namespace rasterlib::rows
