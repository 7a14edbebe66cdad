// giflib reads through a callback, which here walks a span of memory, and
// writes through one that appends to a vector.
#include "formats/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace formats::gif {
namespace {

struct Source {
  const std::uint8_t* at;
  std::size_t left;
};

int read_from_memory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* src = static_cast<Source*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(src->left, static_cast<std::size_t>(wanted));
  std::memcpy(into, src->at, n);
  src->at += n;
  src->left -= n;
  return static_cast<int>(n);
}

int append_to_vector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unknown error " + std::to_string(code);
}

// Closes a decoder however the read ends.
struct OpenDecoder {
  GifFileType* gif;
  ~OpenDecoder() {
    int ignored = 0;
    if (gif) DGifCloseFile(gif, &ignored);
  }
};

}  // namespace

bool looks_like(std::span<const std::uint8_t> b) {
  return b.size() >= 6 &&
         (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0);
}

Result<Raster> decode(std::span<const std::uint8_t> in) {
  const std::uint8_t* bytes = in.data();
  const std::size_t size = in.size();
  if (!looks_like(in)) {
    return Error{"not a GIF file (it does not begin with GIF87a or GIF89a)"};
  }
  Source src{bytes, size};
  int error = 0;
  OpenDecoder dec{DGifOpen(&src, read_from_memory, &error)};
  if (!dec.gif) return Error{"damaged GIF: " + gif_error(error)};
  GifFileType* gif = dec.gif;
  // The screen's size bounds the memory taken; a file this short cannot
  // hold the pixels it claims (LZW codes are at least 3 bits, covering at
  // most 4096 pixels each).
  if (std::uint64_t{static_cast<unsigned>(gif->SWidth)} * static_cast<unsigned>(gif->SHeight) >
      std::uint64_t{4096} * 8 * size) {
    return Error{"damaged GIF: a " + std::to_string(gif->SWidth) + " x " +
                 std::to_string(gif->SHeight) + " screen needs more data than the file holds"};
  }
  if (DGifSlurp(gif) != GIF_OK) return Error{"damaged GIF: " + gif_error(gif->Error)};
  if (gif->ImageCount < 1) return Error{"a GIF file that holds no image"};

  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& desc = image.ImageDesc;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map) return Error{"a GIF image without a colour table"};
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif, 0, &gcb);

  Raster r;
  r.indexed = true;
  r.width = static_cast<unsigned>(gif->SWidth);
  r.height = static_cast<unsigned>(gif->SHeight);
  if (r.width == 0 || r.height == 0) {
    r.width = static_cast<unsigned>(desc.Width);
    r.height = static_cast<unsigned>(desc.Height);
  }
  for (int k = 0; k < map->ColorCount; ++k) {
    const GifColorType& c = map->Colors[k];
    r.colours.insert(r.colours.end(), {c.Red, c.Green, c.Blue});
  }
  const bool has_transparent = gcb.TransparentColor >= 0 && gcb.TransparentColor < 256;
  if (has_transparent) {
    r.alpha.assign(static_cast<std::size_t>(gcb.TransparentColor) + 1, 255);
    r.alpha.back() = 0;
  }
  const auto uncovered =
      static_cast<std::uint8_t>(has_transparent ? gcb.TransparentColor : gif->SBackGroundColor);
  r.pixels.assign(std::size_t{r.width} * r.height, uncovered);

  // DGifSlurp has already put the rows of an interlaced image in order.
  for (int row = 0; row < desc.Height; ++row) {
    const long y = long{desc.Top} + row;
    if (y < 0 || y >= long{r.height}) continue;
    const GifByteType* in = image.RasterBits + std::size_t(row) * desc.Width;
    for (int x = 0; x < desc.Width; ++x) {
      const long at = long{desc.Left} + x;
      if (at >= 0 && at < long{r.width}) r.pixels[std::size_t(y) * r.width + at] = in[x];
    }
  }
  if (gif->ImageCount > 1) {
    r.note = "the GIF holds " + std::to_string(gif->ImageCount) + " images; only the first is read";
  }
  return r;
}

Result<std::vector<std::uint8_t>> encode_indexed(unsigned width, unsigned height,
                                                 const std::uint8_t* pixels,
                                                 const std::uint8_t* palette8,
                                                 std::optional<std::uint8_t> transparent) {
  using Bytes = std::vector<std::uint8_t>;
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    return Error{"a GIF holds pictures of 1 to 65535 pixels a side, not " + std::to_string(width) +
                 " x " + std::to_string(height)};
  }
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append_to_vector, &error);
  if (!gif) return Error{"GIF encoder: " + gif_error(error)};
  GifColorType colours[256];
  for (int k = 0; k < 256; ++k) {
    colours[k] = {palette8[3 * k], palette8[3 * k + 1], palette8[3 * k + 2]};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  bool ok = map != nullptr;
  EGifSetGifVersion(gif, transparent.has_value());
  ok = ok && EGifPutScreenDesc(gif, int(width), int(height), 8, 0, map) == GIF_OK;
  if (ok && transparent) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = *transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(width);
  for (unsigned y = 0; ok && y < height; ++y) {
    std::memcpy(line.data(), pixels + std::size_t{y} * width, width);
    ok = EGifPutLine(gif, line.data(), int(width)) == GIF_OK;
  }
  const int code = gif->Error;
  int close_error = 0;
  ok = EGifCloseFile(gif, &close_error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) return Error{"GIF encoder: " + gif_error(code ? code : close_error)};
  return out;
}

}  // namespace formats::gif
