// Palettes and pictures as Python holds them. A Palette is 768 bytes of
// 6-bit levels that several owners may share: a picture's palette attribute
// is a view of the picture's own, so that numpy arrays made from either see
// the same bytes. A Picture is width x height colour indices with its palette,
// of any size a CEL file holds.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rasterkit_py {

inline constexpr std::size_t kPaletteBytes = 768;
using PaletteBytes = std::array<std::uint8_t, kPaletteBytes>;

class Palette {
 public:
  Palette() : bytes_(std::make_shared<PaletteBytes>()) { bytes_->fill(0); }
  explicit Palette(const std::uint8_t* levels) : Palette() { set(levels); }

  std::uint8_t* data() const { return bytes_->data(); }
  void set(const std::uint8_t* levels) const;

 private:
  std::shared_ptr<PaletteBytes> bytes_;
};

class Picture {
 public:
  Picture(unsigned width, unsigned height)
      : width_(width), height_(height), pixels_(std::size_t{width} * height) {}
  // Taking width x height pixels already made, without a copy.
  Picture(unsigned width, unsigned height, std::vector<std::uint8_t>&& pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

  unsigned width() const { return width_; }
  unsigned height() const { return height_; }
  std::uint8_t* pixels() { return pixels_.data(); }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  std::size_t pixel_count() const { return pixels_.size(); }
  const Palette& palette() const { return palette_; }

 private:
  unsigned width_;
  unsigned height_;
  std::vector<std::uint8_t> pixels_;  // never resized, so views stay valid
  Palette palette_;
};

// A palette argument, copied: a Palette, any buffer of exactly 768 bytes,
// or a sequence of 256 (red, green, blue) triples or 768 levels; every
// level 0-63, else the ValueError naming the first entry that is not (a
// Palette's buffer is writable, so even one may hold a level of 64).
PaletteBytes palette_arg(pybind11::handle object, const char* what = "palette");

// ValueError naming the first entry of the 768 levels above 63.
void require_levels(const std::uint8_t* levels);

// What a repr shows of pixels: "4 colours used: 0, 5, 7, 9", the colours
// listed while there are few.
std::string colours_used(const std::uint8_t* pixels, std::size_t count);

void bind_pictures(pybind11::module_& m);

}  // namespace rasterkit_py
