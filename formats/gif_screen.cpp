/*
 * Composes GIF image blocks on a screen of 16-bit entries into one colour table that grows as
 * blocks bring new colours, with kClear marking see-through pixels. The first block sets the
 * starting table and the clear entry. After that the caller draws a block, takes a picture if it
 * wants one, and calls dispose before drawing the next. draw leaves in `last_` and `under_last_`
 * what dispose needs to undo it. A picture comes out as indices while its entries fit in 256, and
 * as RGBA beyond that.
 */
#include "formats/gif_screen.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace formats::gif {

Screen::Screen(unsigned width, unsigned height, const Block& first,
               std::span<const std::uint8_t> global_table, unsigned background)
    : width_(width), height_(height), first_table_(first.table.begin(), first.table.end()) {
  // The first table is kept as it is, so that a file of one table keeps
  // its indices whatever colours repeat in it.
  table_.assign(first.table.begin(), first.table.end());
  if (first.transparent >= 0 && first.transparent < 256) {
    clear_entry_ = first.transparent;
  }
  // Uncovered parts show the first entry, as other readers give them; the
  // background index is what a disposed block leaves.
  const bool own = global_table.empty() || (global_table.data() == first.table.data() &&
                                            global_table.size() == first.table.size());
  // Right as it stands when the first block uses the global table. Otherwise the index belongs to
  // another table, and dispose replaces it with the entry found for the colour saved below.
  background_ = static_cast<std::uint16_t>(background);
  if (!own && 3 * std::size_t{background} + 3 <= global_table.size()) {
    // Found in the screen's table only if a block is disposed of.
    const auto at = global_table.begin() + 3 * static_cast<std::ptrdiff_t>(background);
    background_colour_.assign(at, at + 3);
  }
  pixels_.assign(std::size_t{width} * height, clear_entry_ >= 0 ? kClear : 0);
}

// Finds a colour's entry, or adds it at the end. The clear entry is passed over even if its colour
// matches, because picture shows that entry as see-through and an opaque pixel would vanish.
std::uint16_t Screen::entry_of(const std::uint8_t* rgb) {
  const std::size_t entries = table_.size() / 3;
  for (std::size_t k = 0; k < entries; ++k) {
    if (static_cast<int>(k) != clear_entry_ && std::memcmp(&table_[3 * k], rgb, 3) == 0) {
      return static_cast<std::uint16_t>(k);
    }
  }
  table_.insert(table_.end(), rgb, rgb + 3);
  return static_cast<std::uint16_t>(entries);
}

void Screen::fill(unsigned left, unsigned top, unsigned width, unsigned height,
                  std::uint16_t value) {
  const unsigned right = std::min(width_, left + width), bottom = std::min(height_, top + height);
  // A block wholly past the right edge, or of no width, has nothing to fill.
  if (left >= right) return;
  for (unsigned y = top; y < bottom; ++y) {
    std::uint16_t* row = pixels_.data() + std::size_t{y} * width_;
    std::fill(row + left, row + right, value);
  }
}

void Screen::draw(const Block& block) {
  // Each of the block's indices as an entry of the screen's table.
  std::array<std::uint16_t, 256> entry{};
  // Compared by content with the first block's table, so equal local tables count as the same.
  // Indices then map to themselves, even where a colour repeats and entry_of would give the
  // earlier one.
  const bool same = block.table.size() == first_table_.size() &&
                    std::equal(block.table.begin(), block.table.end(), first_table_.begin());
  const std::size_t entries = block.table.size() / 3;
  for (std::size_t k = 0; k < 256; ++k) {
    if (same) {
      entry[k] = static_cast<std::uint16_t>(k);
    } else if (k >= entries) {
      // An index past the block's own table is drawn as entry 0.
      entry[k] = 0;
    } else {
      entry[k] = entry_of(block.table.data() + 3 * k);
    }
  }
  // Done after the colours so that it overrides the entry just found for this index.
  if (block.transparent >= 0 && block.transparent < 256) {
    entry[static_cast<std::size_t>(block.transparent)] = kClear;
  }

  const unsigned right = std::min(width_, block.left + block.width);
  const unsigned bottom = std::min(height_, block.top + block.height);
  const unsigned across = block.left < right ? right - block.left : 0;
  // The copy's pixel and table pointers may go stale once the caller reuses its buffers; dispose
  // reads only the place, size, disposal and transparent index.
  last_ = block;
  // Nothing was shown before the first block: putting that back leaves it
  // as drawn, unless the screen starts see-through.
  if (first_ && clear_entry_ < 0 && last_.disposal == Disposal::kPrevious) {
    last_.disposal = Disposal::kLeave;
  }
  first_ = false;
  under_last_.clear();
  // What lies under the block must be saved before the loop below draws over it. Only the part on
  // the screen is kept, in rows of `across` entries.
  if (last_.disposal == Disposal::kPrevious) {
    for (unsigned y = block.top; y < bottom && across > 0; ++y) {
      const std::uint16_t* row = pixels_.data() + std::size_t{y} * width_ + block.left;
      under_last_.insert(under_last_.end(), row, row + across);
    }
  }
  for (unsigned y = block.top; y < bottom && across > 0; ++y) {
    const std::uint8_t* from = block.pixels + std::size_t{y - block.top} * block.width;
    std::uint16_t* to = pixels_.data() + std::size_t{y} * width_ + block.left;
    for (unsigned x = 0; x < across; ++x) {
      const std::uint16_t e = entry[from[x]];
      // A transparent pixel leaves whatever the screen already shows.
      if (e != kClear) to[x] = e;
    }
  }
}

void Screen::dispose() {
  const Block& b = last_;
  if (b.disposal == Disposal::kBackground) {
    // See-through where the first block or this one has a transparent
    // index, as viewers do; else the background.
    const bool clear = clear_entry_ >= 0 || (b.transparent >= 0 && b.transparent < 256);
    // The background colour joins the table the first time it is needed. Clearing the saved colour
    // makes later calls use the entry found here.
    if (!clear && !background_colour_.empty()) {
      background_ = entry_of(background_colour_.data());
      background_colour_.clear();
    }
    fill(b.left, b.top, b.width, b.height, clear ? kClear : background_);
  } else if (b.disposal == Disposal::kPrevious && !under_last_.empty()) {
    // Saved rows exist only if the block reached onto the screen, so `left` is below the right
    // edge and the subtraction cannot wrap. The rows go back in the order draw saved them.
    const unsigned across = std::min(width_, b.left + b.width) - b.left;
    const std::uint16_t* from = under_last_.data();
    for (unsigned y = b.top; y < std::min(height_, b.top + b.height); ++y, from += across) {
      std::copy(from, from + across, pixels_.data() + std::size_t{y} * width_ + b.left);
    }
  }
  last_ = Block{};
}

Raster Screen::picture() const {
  Raster r;
  r.width = width_;
  r.height = height_;
  const bool clear_shown = std::find(pixels_.begin(), pixels_.end(), kClear) != pixels_.end();
  std::size_t entries = table_.size() / 3;
  int clear = clear_entry_;
  // With no clear entry from the first block, see-through pixels take a new one after the table:
  // 16 colours make it entry 16. A full table of 256 becomes 257 and goes out as RGBA.
  if (clear_shown && clear < 0) clear = static_cast<int>(entries++);
  if (entries <= 256) {
    r.indexed = true;
    r.colours = table_;
    r.colours.resize(3 * entries, 0);
    if (clear >= 0 && (clear_shown || clear == clear_entry_)) {
      // One alpha value for each entry up to the clear one, which alone is 0: a clear entry of 3
      // gives 255 255 255 0.
      r.alpha.assign(static_cast<std::size_t>(clear) + 1, 255);
      r.alpha.back() = 0;
    }
    r.pixels.resize(pixels_.size());
    const auto shown = static_cast<std::uint8_t>(clear < 0 ? 0 : clear);
    std::transform(pixels_.begin(), pixels_.end(), r.pixels.begin(), [&](std::uint16_t e) {
      return e == kClear ? shown : static_cast<std::uint8_t>(e);
    });
    return r;
  }
  r.pixels.resize(4 * pixels_.size());
  std::uint8_t* to = r.pixels.data();
  for (std::uint16_t e : pixels_) {
    // An entry past the table, which a first table of fewer than 256 colours allows, comes out as
    // opaque black; kClear becomes four zeros.
    if (e == kClear || 3 * std::size_t{e} + 3 > table_.size()) {
      std::fill(to, to + 4, 0);
      if (e != kClear) to[3] = 255;
    } else {
      std::memcpy(to, &table_[3 * std::size_t{e}], 3);
      to[3] = 255;
    }
    to += 4;
  }
  return r;
}

}  // namespace formats::gif
