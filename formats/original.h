// The picture an edited one came from (--original), held so that the
// colour matching can keep the indices of the pixels nobody touched: a
// picture the kit wrote (CEL, or an indexed PNG, GIF, BMP or PCX), a
// sprite of an RSD set, or a whole set laid over a sheet's grid.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/colour_match.h"
#include "formats/load.h"
#include "formats/picture.h"
#include "formats/raster.h"
#include "formats/result.h"
#include "formats/rsd.h"

namespace formats {

class HeldOriginal {
 public:
  HeldOriginal() = default;
  // What the matching reads; valid while this is alive and unchanged.
  const Original& view() const { return view_; }
  HeldOriginal(HeldOriginal&& other) noexcept { *this = std::move(other); }
  HeldOriginal& operator=(HeldOriginal&& other) noexcept;
  HeldOriginal(const HeldOriginal&) = delete;
  HeldOriginal& operator=(const HeldOriginal&) = delete;

  // An indexed picture's indices and palette as its file holds them. Fails
  // for a picture of colours, which holds no indices to keep.
  static Result<HeldOriginal> of_raster(const Raster& raster);
  // A sprite shown in `levels`, the palette sprites are drawn in.
  static HeldOriginal of_sprite(const rsd::Sprite& sprite, const Palette& levels);
  // Sprite k at cell k of a sheet of `width` x `height` cut into cells of
  // `cell_width` x `cell_height`, row by row; where no sprite lies there is
  // no original.
  static HeldOriginal of_cells(std::span<const rsd::Sprite> sprites, unsigned width,
                               unsigned height, unsigned cell_width, unsigned cell_height,
                               const Palette& levels);
  // Sprite k at place k of a sheet of `width` x `height`, as a frame list
  // places them; a sprite larger than its place is cut to it.
  struct Place {
    unsigned x = 0, y = 0, width = 0, height = 0;
  };
  static HeldOriginal of_places(std::span<const rsd::Sprite> sprites, unsigned width,
                                unsigned height, std::span<const Place> places,
                                const Palette& levels);

 private:
  void point();
  std::vector<std::uint8_t> pixels_, present_;
  Original view_;
};

// The original from a file's bytes: a picture (limits as for any read), or
// an RSD set whose first sprite stands for it (shown in `levels`).
Result<HeldOriginal> load_original(std::span<const std::uint8_t> bytes, const Limits& limits,
                                   const Palette& levels);
// The original of a sheet of `width` x `height` cut into cells: an RSD set
// whose sprite k stands for cell k (HeldOriginal::of_cells), or the whole
// sheet as a picture.
Result<HeldOriginal> load_original_sheet(std::span<const std::uint8_t> bytes, const Limits& limits,
                                         const Palette& levels, unsigned width, unsigned height,
                                         unsigned cell_width, unsigned cell_height);
// The same for a sheet cut at the places of a frame list.
Result<HeldOriginal> load_original_sheet(std::span<const std::uint8_t> bytes, const Limits& limits,
                                         const Palette& levels, unsigned width, unsigned height,
                                         std::span<const HeldOriginal::Place> places);

}  // namespace formats
