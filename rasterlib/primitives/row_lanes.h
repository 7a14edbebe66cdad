// The row loops of the rectangle transfers and fills, written once over a
// lane type: 16 bytes on every processor, 32 where the processor has AVX2.
// Included only by row_kernels.cpp, which builds one copy of them per lane
// width (the wider one under the processor's own target attribute).
//
// Every loop here takes source and destination apart: a row's last lane is
// laid over the one before it instead of finishing byte by byte, and each
// lane's result depends only on the source and on the destination byte as it
// was, so working a byte twice leaves what working it once does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace rasterlib::rows {

// A lane type offers one lane of each kind of work, from and to memory. The
// vectors never cross a call, so the wider type needs its target only where
// its own work is compiled.
//
// cel: the source where it is not 0, the destination where it is. A lane of
// the source wholly 0 leaves the destination unread and unwritten; a lane
// without a 0 is stored as it is. The lanes with some 0s, the common case at
// a sprite's edges and in dithered sprites, run straight through; the other
// two leave that road with one jump each (measured against one store per
// kind, which cost the mixed lanes two jumps and a fifth more time).

// 16-byte lanes: one SSE2 register on x86-64, one 128-bit vector in
// WebAssembly, two words elsewhere.
struct Lanes16 {
  static constexpr int kBytes = 16;
  typedef std::uint8_t V __attribute__((vector_size(16)));

  static void copy(std::uint8_t* d, const std::uint8_t* s) {
    V v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
  }
  static void inv(std::uint8_t* d, const std::uint8_t* s) {
    V v;
    std::memcpy(&v, s, sizeof v);
    v = ~v;
    std::memcpy(d, &v, sizeof v);
  }
  static void fill(std::uint8_t* d, std::uint8_t b) {
    const V v = V{} + b;
    std::memcpy(d, &v, sizeof v);
  }
  static void cel(std::uint8_t* d, const std::uint8_t* s) {
    V v, z;
    std::memcpy(&v, s, sizeof v);
    z = reinterpret_cast<V>(v == 0);
#if defined(__wasm_simd128__)
    // In WebAssembly the two tests of a lane cost more than the blend they
    // would spare (transparent puts took 2.5 times the native time with
    // them): every lane is blended, which stores the destination's own bytes
    // where the source is 0.
    V f;
    std::memcpy(&f, d, sizeof f);
    v = (f & z) | v;
    std::memcpy(d, &v, sizeof v);
#else
#if defined(__SSE2__)
    const int zeros = _mm_movemask_epi8(reinterpret_cast<__m128i>(z));
    const bool none = zeros == 0, all = zeros == 0xFFFF;
#else
    std::uint64_t w[2];
    std::memcpy(w, &z, sizeof w);
    const bool none = (w[0] | w[1]) == 0, all = (w[0] & w[1]) == ~std::uint64_t{0};
#endif
    if (all) return;
    if (!none) {
      V f;
      std::memcpy(&f, d, sizeof f);
      v = (f & z) | v;
    }
    std::memcpy(d, &v, sizeof v);
#endif
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define RASTERLIB_HAVE_LANES32 1
#define RASTERLIB_AVX2 __attribute__((target("avx2")))

// 32-byte lanes: one AVX2 register.
struct Lanes32 {
  static constexpr int kBytes = 32;
  typedef std::uint8_t V __attribute__((vector_size(32)));

  RASTERLIB_AVX2 static void copy(std::uint8_t* d, const std::uint8_t* s) {
    V v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
  }
  RASTERLIB_AVX2 static void inv(std::uint8_t* d, const std::uint8_t* s) {
    V v;
    std::memcpy(&v, s, sizeof v);
    v = ~v;
    std::memcpy(d, &v, sizeof v);
  }
  RASTERLIB_AVX2 static void fill(std::uint8_t* d, std::uint8_t b) {
    const V v = V{} + b;
    std::memcpy(d, &v, sizeof v);
  }
  RASTERLIB_AVX2 static void cel(std::uint8_t* d, const std::uint8_t* s) {
    V v, z;
    std::memcpy(&v, s, sizeof v);
    z = reinterpret_cast<V>(v == 0);
    const int zeros = _mm256_movemask_epi8(reinterpret_cast<__m256i>(z));
    if (zeros == -1) return;
    if (zeros != 0) {
      V f;
      std::memcpy(&f, d, sizeof f);
      v = (f & z) | v;
    }
    std::memcpy(d, &v, sizeof v);
  }
};
#endif

// Unaligned words for the rows shorter than a 16-byte lane.
template <typename W>
inline W load_word(const std::uint8_t* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
template <typename W>
inline void store_word(std::uint8_t* p, W w) {
  std::memcpy(p, &w, sizeof w);
}

// What is done to a row, lane by lane and, below 16 bytes, in words. Each
// works from the source and the destination byte as it was, so that a byte
// worked twice ends as a byte worked once.
struct Copy {
  template <class L>
  [[gnu::always_inline]] static void lane(std::uint8_t* d, const std::uint8_t* s) {
    L::copy(d, s);
  }
  // Two words laid over each other, the widest that fit: no call, no loop.
  static void shorter(std::uint8_t* d, const std::uint8_t* s, int n) {
    if (n >= 8) {
      const auto head = load_word<std::uint64_t>(s), tail = load_word<std::uint64_t>(s + n - 8);
      store_word(d, head);
      store_word(d + n - 8, tail);
    } else if (n >= 4) {
      const auto head = load_word<std::uint32_t>(s), tail = load_word<std::uint32_t>(s + n - 4);
      store_word(d, head);
      store_word(d + n - 4, tail);
    } else if (n >= 2) {
      const auto head = load_word<std::uint16_t>(s), tail = load_word<std::uint16_t>(s + n - 2);
      store_word(d, head);
      store_word(d + n - 2, tail);
    } else if (n == 1) {
      *d = *s;
    }
  }
};

struct Inv {
  template <class L>
  [[gnu::always_inline]] static void lane(std::uint8_t* d, const std::uint8_t* s) {
    L::inv(d, s);
  }
  static void shorter(std::uint8_t* d, const std::uint8_t* s, int n) {
    if (n >= 8) {
      const auto head = load_word<std::uint64_t>(s), tail = load_word<std::uint64_t>(s + n - 8);
      store_word(d, ~head);
      store_word(d + n - 8, ~tail);
    } else {
      for (int j = 0; j < n; ++j) d[j] = static_cast<std::uint8_t>(~s[j]);
    }
  }
};

struct Cel {
  template <class L>
  [[gnu::always_inline]] static void lane(std::uint8_t* d, const std::uint8_t* s) {
    L::cel(d, s);
  }
  // 8 bytes in a word: the top bit of each byte of `some` is set where the
  // source byte is not 0, and is spread to the whole byte.
  static void word(std::uint8_t* d, const std::uint8_t* s) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t sw = load_word<std::uint64_t>(s);
    if (sw == 0) return;
    const std::uint64_t some = (((sw & kLow7) + kLow7) | sw) & ~kLow7;
    const std::uint64_t keep = ~((some >> 7) * 0xFF);
    store_word(d, (load_word<std::uint64_t>(d) & keep) | sw);
  }
  static void shorter(std::uint8_t* d, const std::uint8_t* s, int n) {
    if (n >= 8) {
      word(d, s);
      word(d + n - 8, s + n - 8);
    } else {
      for (int j = 0; j < n; ++j) {
        if (s[j]) d[j] = s[j];
      }
    }
  }
};

// Fills take no source; the value travels with the work.
struct Fill {
  std::uint8_t b;
  template <class L>
  [[gnu::always_inline]] void lane(std::uint8_t* d, const std::uint8_t*) const {
    L::fill(d, b);
  }
  void shorter(std::uint8_t* d, const std::uint8_t*, int n) const {
    if (n >= 8) {
      const std::uint64_t w = 0x0101010101010101ULL * b;
      store_word(d, w);
      store_word(d + n - 8, w);
    } else if (n >= 4) {
      const std::uint32_t w = 0x01010101U * b;
      store_word(d, w);
      store_word(d + n - 4, w);
    } else if (n >= 2) {
      const auto w = static_cast<std::uint16_t>(0x0101U * b);
      store_word(d, w);
      store_word(d + n - 2, w);
    } else if (n == 1) {
      *d = b;
    }
  }
};

// One row of n bytes: whole lanes, four at a time while they last, then the
// last laid over the one before when the row does not end on a lane; a
// narrower lane or words when the row is shorter than a lane.
template <class L, class Work>
[[gnu::always_inline]] inline void row(const Work& work, std::uint8_t* d, const std::uint8_t* s,
                                       int n) {
  constexpr int kLane = L::kBytes;
  if constexpr (kLane > 16) {
    if (n < kLane) {
      row<Lanes16>(work, d, s, n);
      return;
    }
  }
  if (n < kLane) {
    work.shorter(d, s, n);
    return;
  }
  int j = 0;
  for (; j + 4 * kLane <= n; j += 4 * kLane) {
    work.template lane<L>(d + j, s + j);
    work.template lane<L>(d + j + kLane, s + j + kLane);
    work.template lane<L>(d + j + 2 * kLane, s + j + 2 * kLane);
    work.template lane<L>(d + j + 3 * kLane, s + j + 3 * kLane);
  }
  for (; j + kLane <= n; j += kLane) work.template lane<L>(d + j, s + j);
  if (j < n) work.template lane<L>(d + n - kLane, s + n - kLane);
}

// The same for a row whose width is known when compiling: every lane laid
// out in full, each with a test of its own, which the processor learns to
// foresee lane by lane.
template <int W>
using Width = std::integral_constant<int, W>;

template <class L, class Work, int... I>
[[gnu::always_inline]] inline void lanes_at(const Work& work, std::uint8_t* d,
                                            const std::uint8_t* s,
                                            std::integer_sequence<int, I...>) {
  (work.template lane<L>(d + I * L::kBytes, s + I * L::kBytes), ...);
}

template <class L, class Work, int W>
[[gnu::always_inline]] inline void row(const Work& work, std::uint8_t* d, const std::uint8_t* s,
                                       Width<W>) {
  constexpr int kLane = L::kBytes;
  if constexpr (W < kLane && kLane > 16) {
    row<Lanes16>(work, d, s, Width<W>{});
  } else if constexpr (W < kLane) {
    work.shorter(d, s, W);
  } else {
    lanes_at<L>(work, d, s, std::make_integer_sequence<int, W / kLane>{});
    if constexpr (W % kLane != 0) work.template lane<L>(d + W - kLane, s + W - kLane);
  }
}

}  // namespace rasterlib::rows
