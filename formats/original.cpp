/*
 * Turns a decoded picture, a sprite or a set of sprites laid over a sheet into one indexed image
 * that owns its pixels, with a view for the colour matching to read. The loaders look at the bytes
 * first: a sprite set goes through the RSD decoder, and what is not one goes through the raster
 * loader. The builders fill the owned buffers and finish with point(), because the view refers to
 * those buffers and must be set again whenever they are replaced.
 */
#include "formats/original.h"

#include <algorithm>
#include <cstring>

#include "base/colour.h"
#include "base/mode13h.h"

namespace formats {

HeldOriginal& HeldOriginal::operator=(HeldOriginal&& other) noexcept {
  pixels_ = std::move(other.pixels_);
  // Where a picture has no mask, present_ is empty, and it moves over just as well.
  present_ = std::move(other.present_);
  view_ = other.view_;
  point();
  // The other view is set again too, so that it does not go on referring to buffers that now
  // belong to this object.
  other.point();
  return *this;
}

void HeldOriginal::point() {
  view_.pixels = pixels_;
  view_.present = present_;
}

Result<HeldOriginal> HeldOriginal::of_raster(const Raster& raster) {
  if (!raster.indexed) {
    return Error{
        "a picture of colours holds no indices to keep; the original must be a CEL, "
        "an RSD set or an indexed picture"};
  }
  HeldOriginal o;
  o.view_.width = raster.width;
  o.view_.height = raster.height;
  o.view_.colours8 = Palette{};
  // A short palette leaves the remaining entries zero and a long one is cut: 16 colours fill bytes
  // 0-47 of the 768.
  std::copy_n(raster.colours.begin(), std::min(raster.colours.size(), base::kPaletteBytes),
              o.view_.colours8.begin());
  o.pixels_ = raster.pixels;
  o.point();
  return o;
}

HeldOriginal HeldOriginal::of_sprite(const rsd::Sprite& sprite, const Palette& levels) {
  HeldOriginal o;
  o.view_.width = sprite.width;
  o.view_.height = sprite.height;
  o.view_.colours8 = channels_of(levels);
  o.pixels_ = sprite.pixels;
  o.point();
  return o;
}

HeldOriginal HeldOriginal::of_cells(std::span<const rsd::Sprite> sprites, unsigned width,
                                    unsigned height, unsigned cell_width, unsigned cell_height,
                                    const Palette& levels) {
  // A cell size of zero gives no columns or rows, so the loop below never runs and never divides
  // by zero.
  const unsigned columns = cell_width == 0 ? 0 : width / cell_width;
  const std::size_t rows = cell_height == 0 ? 0 : height / cell_height;
  std::vector<Place> places;
  for (std::size_t n = 0; n < sprites.size() && n < columns * rows; ++n) {
    // On a sheet 320 wide with cells of 32 x 32 there are 10 columns, so sprite 23 lies at column
    // 3, row 2: x 96, y 64.
    places.push_back({static_cast<unsigned>((n % columns) * cell_width),
                      static_cast<unsigned>((n / columns) * cell_height), cell_width, cell_height});
  }
  return of_places(sprites, width, height, places, levels);
}

HeldOriginal HeldOriginal::of_places(std::span<const rsd::Sprite> sprites, unsigned width,
                                     unsigned height, std::span<const Place> places,
                                     const Palette& levels) {
  HeldOriginal o;
  o.view_.width = width;
  o.view_.height = height;
  o.view_.colours8 = channels_of(levels);
  o.pixels_.assign(std::size_t{width} * height, 0);
  // The mask tells a sprite's own index 0 from the zero fill where no sprite lies.
  o.present_.assign(o.pixels_.size(), 0);
  for (std::size_t n = 0; n < sprites.size() && n < places.size(); ++n) {
    const rsd::Sprite& s = sprites[n];
    const Place& at = places[n];
    // This must come before the subtractions below, which are unsigned and would wrap for a place
    // outside the sheet.
    if (at.x >= width || at.y >= height) continue;
    // A sprite 40 wide in a place 32 wide at x 300 of a 320-wide sheet is cut to 20.
    const unsigned w = std::min({s.width, at.width, width - at.x});
    const unsigned h = std::min({s.height, at.height, height - at.y});
    if (w == 0) continue;
    for (unsigned y = 0; y < h; ++y) {
      const std::size_t to = std::size_t{at.y + y} * width + at.x;
      // Source rows are s.width apart even when fewer pixels are copied, so s.pixels must hold
      // full rows. Where places overlap, the later sprite wins.
      std::memcpy(o.pixels_.data() + to, s.pixels.data() + std::size_t{y} * s.width, w);
      std::memset(o.present_.data() + to, 1, w);
    }
  }
  o.point();
  return o;
}

Result<HeldOriginal> load_original(std::span<const std::uint8_t> bytes, const Limits& limits,
                                   const Palette& levels) {
  const Result<Kind> kind = identify(bytes);
  // Bytes that identify() cannot name are still tried as a picture, so the error reported is the
  // raster loader's.
  if (kind && is_sprite_set(kind.value())) {
    Result<std::vector<rsd::Sprite>> sprites = rsd::decode_sprites(bytes);
    if (!sprites) return Error{sprites.message()};
    if (sprites.value().empty()) return Error{"an RSD set of no sprites"};
    return HeldOriginal::of_sprite(sprites.value()[0], levels);
  }
  Result<LoadedRaster> r = load_raster(bytes, limits);
  if (!r) return Error{r.message()};
  return HeldOriginal::of_raster(r.value().raster);
}

Result<HeldOriginal> load_original_sheet(std::span<const std::uint8_t> bytes, const Limits& limits,
                                         const Palette& levels, unsigned width, unsigned height,
                                         unsigned cell_width, unsigned cell_height) {
  const Result<Kind> kind = identify(bytes);
  // A picture keeps its own size; the sheet's width, height and cells matter for sprite sets
  // alone.
  if (!kind || !is_sprite_set(kind.value())) return load_original(bytes, limits, levels);
  Result<std::vector<rsd::Sprite>> sprites = rsd::decode_sprites(bytes);
  if (!sprites) return Error{sprites.message()};
  return HeldOriginal::of_cells(sprites.value(), width, height, cell_width, cell_height, levels);
}

Result<HeldOriginal> load_original_sheet(std::span<const std::uint8_t> bytes, const Limits& limits,
                                         const Palette& levels, unsigned width, unsigned height,
                                         std::span<const HeldOriginal::Place> places) {
  const Result<Kind> kind = identify(bytes);
  if (!kind || !is_sprite_set(kind.value())) return load_original(bytes, limits, levels);
  Result<std::vector<rsd::Sprite>> sprites = rsd::decode_sprites(bytes);
  if (!sprites) return Error{sprites.message()};
  // Unlike load_original, a set of no sprites is accepted here and gives a sheet with nothing
  // marked present.
  return HeldOriginal::of_places(sprites.value(), width, height, places, levels);
}

}  // namespace formats
