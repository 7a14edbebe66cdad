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

// Rows of an interlaced image are stored every 8th from 0, every 8th from
// 4, every 4th from 2, every 2nd from 1.
std::vector<unsigned> stored_row_order(unsigned height) {
  std::vector<unsigned> order;
  const unsigned starts[] = {0, 4, 2, 1};
  const unsigned steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (unsigned y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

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
  auto damaged = [gif] { return Error{"damaged GIF: " + gif_error(gif->Error)}; };

  // The records up to the first image, whose graphic control block (the
  // last one before it) says which index is transparent.
  int transparent = NO_TRANSPARENT_COLOR;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  while (type != IMAGE_DESC_RECORD_TYPE) {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return damaged();
    if (type == TERMINATE_RECORD_TYPE) return Error{"a GIF file that holds no image"};
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return damaged();
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
      GraphicsControlBlock gcb{};
      if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        transparent = gcb.TransparentColor;
      }
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return damaged();
    }
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return damaged();
  const GifImageDesc& desc = gif->Image;
  // Only what lies on the screen is kept, so an image larger than it would
  // be decoded for nothing; no writer makes one.
  if (gif->SWidth > 0 && gif->SHeight > 0 &&
      (desc.Width > gif->SWidth || desc.Height > gif->SHeight)) {
    return Error{"damaged GIF: an image of " + std::to_string(desc.Width) + " x " +
                 std::to_string(desc.Height) + " on a screen of " + std::to_string(gif->SWidth) +
                 " x " + std::to_string(gif->SHeight)};
  }
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map) return Error{"a GIF image without a colour table"};

  Raster r;
  r.indexed = true;
  r.width = static_cast<unsigned>(gif->SWidth);
  r.height = static_cast<unsigned>(gif->SHeight);
  if (r.width == 0 || r.height == 0) {
    r.width = static_cast<unsigned>(desc.Width);
    r.height = static_cast<unsigned>(desc.Height);
  }
  // Judged before any memory is taken for them: a code of w bits stands for
  // fewer than 2^w pixels, and w is at most 12, so no file holds more than
  // 4096 pixels for every 12 bits. One this short cannot hold the pixels its
  // image claims, nor give its screen work that no image could fill.
  const std::uint64_t most = std::uint64_t{4096} * 8 * size / 12;
  if (std::uint64_t{r.width} * r.height > most ||
      std::uint64_t{static_cast<unsigned>(desc.Width)} * static_cast<unsigned>(desc.Height) >
          most) {
    return Error{"damaged GIF: a " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                 " picture needs more data than the file holds"};
  }
  for (int k = 0; k < map->ColorCount; ++k) {
    const GifColorType& c = map->Colors[k];
    r.colours.insert(r.colours.end(), {c.Red, c.Green, c.Blue});
  }
  const bool has_transparent = transparent >= 0 && transparent < 256;
  if (has_transparent) {
    r.alpha.assign(static_cast<std::size_t>(transparent) + 1, 255);
    r.alpha.back() = 0;
  }
  const auto uncovered =
      static_cast<std::uint8_t>(has_transparent ? transparent : gif->SBackGroundColor);
  r.pixels.assign(std::size_t{r.width} * r.height, uncovered);

  // The image's lines as stored (interlaced ones out of order), each put
  // where it belongs on the screen.
  const unsigned lines = static_cast<unsigned>(desc.Height);
  const std::vector<unsigned> order =
      desc.Interlace ? stored_row_order(lines) : std::vector<unsigned>{};
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  for (unsigned n = 0; n < lines; ++n) {
    if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return damaged();
    // 64 bits, so that every unsigned size fits where long has 32 (WebAssembly).
    const std::int64_t y = std::int64_t{desc.Top} + (desc.Interlace ? order[n] : n);
    if (y < 0 || y >= std::int64_t{r.height}) continue;
    for (int x = 0; x < desc.Width; ++x) {
      const std::int64_t at = std::int64_t{desc.Left} + x;
      if (at >= 0 && at < std::int64_t{r.width}) {
        r.pixels[static_cast<std::size_t>(y) * r.width + static_cast<std::size_t>(at)] = line[x];
      }
    }
  }

  // Later images are counted, not decoded.
  unsigned images = 1;
  for (;;) {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) break;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) break;
      ++images;
      int code_size = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) break;
      while (block != nullptr && DGifGetCodeNext(gif, &block) != GIF_ERROR) {
      }
      if (block != nullptr) break;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
      while (block != nullptr && DGifGetExtensionNext(gif, &block) != GIF_ERROR) {
      }
      if (block != nullptr) break;
    }
  }
  if (images > 1) {
    r.note = "the GIF holds " + std::to_string(images) + " images; only the first is read";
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
