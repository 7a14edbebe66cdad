// One row of a frame buffer or a pixel block filled or copied.
//
// Natively the C library's memset and memmove are the fastest way there is.
// In WebAssembly they are a call into the C library's loops, or a bulk-memory
// instruction whose start-up in the browser's engine costs more than a row of
// a few hundred bytes, so there a row is worked in 16-byte vectors, the last
// one overlapping the one before rather than a loop of single bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace rasterlib::rows {

#if defined(__wasm_simd128__)

inline void fill(std::uint8_t* p, std::uint8_t value, std::size_t n) {
  if (n < 16) {
    std::memset(p, value, n);
    return;
  }
  const v128_t v = wasm_i8x16_splat(static_cast<std::int8_t>(value));
  std::size_t i = 0;
  // Four vectors a step: the engine's loop costs as much as a store.
  for (; i + 64 <= n; i += 64) {
    wasm_v128_store(p + i, v);
    wasm_v128_store(p + i + 16, v);
    wasm_v128_store(p + i + 32, v);
    wasm_v128_store(p + i + 48, v);
  }
  for (; i + 16 <= n; i += 16) wasm_v128_store(p + i, v);
  if (i < n) wasm_v128_store(p + n - 16, v);
}

// Like memmove: a row may overlap its source (a block in display memory).
inline void copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  const auto d = reinterpret_cast<std::uintptr_t>(dst);
  const auto s = reinterpret_cast<std::uintptr_t>(src);
  if (n < 16 || (d < s + n && s < d + n)) {
    std::memmove(dst, src, n);
    return;
  }
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) wasm_v128_store(dst + i, wasm_v128_load(src + i));
  if (i < n) wasm_v128_store(dst + n - 16, wasm_v128_load(src + n - 16));
}

#else

inline void fill(std::uint8_t* p, std::uint8_t value, std::size_t n) {
  std::memset(p, value, n);
}

inline void copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  std::memmove(dst, src, n);
}

#endif

}  // namespace rasterlib::rows
