// A GIF's logical screen as its blocks are drawn on it in turn: each
// block's colours found in one table for the whole screen (the first
// block's, then whatever colours later tables add), transparent pixels
// leaving what is under them, and each block disposed of as its extension
// says. Standard library only; giflib's part is gif.cpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/raster.h"

namespace formats::gif {

// What a graphic control extension says to do with a block once shown.
enum class Disposal { kLeave, kBackground, kPrevious };

struct Block {
  unsigned left = 0, top = 0, width = 0, height = 0;
  const std::uint8_t* pixels = nullptr;  // width x height indices, row order
  std::span<const std::uint8_t> table;   // its colours, red, green, blue
  int transparent = -1;                  // its transparent index, or -1
  Disposal disposal = Disposal::kLeave;
};

class Screen {
 public:
  // Uncovered, the screen shows the first block's transparent index if it
  // has one, else index 0; the global table's background index is what a
  // disposed block leaves.
  Screen(unsigned width, unsigned height, const Block& first,
         std::span<const std::uint8_t> global_table, unsigned background);

  void draw(const Block& block);
  // The block drawn last, as its disposal says, before the next is drawn.
  void dispose();

  // Indices into the screen's table when it holds 256 entries or fewer
  // (one more when some pixel is transparent and no entry stands for it
  // yet), else colours.
  Raster picture() const;

 private:
  static constexpr std::uint16_t kClear = 0xFFFF;
  std::uint16_t entry_of(const std::uint8_t* rgb);
  void fill(unsigned left, unsigned top, unsigned width, unsigned height, std::uint16_t value);

  unsigned width_, height_;
  std::vector<std::uint16_t> pixels_;      // entries of table_, or kClear
  std::vector<std::uint8_t> table_;        // red, green, blue; may pass 256 entries
  std::vector<std::uint8_t> first_table_;  // a block's own table is gone once drawn
  int clear_entry_ = -1;  // the first block's transparent index, kept for see-through
  std::uint16_t background_ = 0;
  std::vector<std::uint8_t> background_colour_;  // when not yet in table_
  // The last block drawn, and what it covered before (for kPrevious).
  Block last_{};
  std::vector<std::uint16_t> under_last_;
  bool first_ = true;
};

}  // namespace formats::gif
