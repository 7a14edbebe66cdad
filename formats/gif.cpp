// giflib reads through a callback, which here walks a span of memory, and
// writes through one that appends to a vector.
#include "formats/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "formats/gif_screen.h"

namespace formats::gif {
namespace {

// The bytes giflib has not read yet; `at` and `left` move together. The memory is the caller's,
// and the decoder keeps a pointer to this struct, so it must outlive the decoder.
struct Source {
  const std::uint8_t* at;
  std::size_t left;
};

// Gives fewer bytes than wanted, down to 0, once the source runs out. giflib takes a short count
// for a failed read, which is how a file cut off comes to be reported as damaged.
int read_from_memory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* src = static_cast<Source*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(src->left, static_cast<std::size_t>(wanted));
  std::memcpy(into, src->at, n);
  src->at += n;
  src->left -= n;
  return static_cast<int>(n);
}

// giflib compares the count returned with the one it asked to have written, so giving back `count`
// reports success.
int append_to_vector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// GifErrorString gives null for a code it does not know, 0 among them; the number is shown
// instead.
std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unknown error " + std::to_string(code);
}

// Closes a decoder however the read ends.
struct OpenDecoder {
  GifFileType* gif;
  ~OpenDecoder() {
    int ignored = 0;
    // The handle is null when DGifOpen failed. An error from closing is dropped, since the result
    // of the read is settled by then.
    if (gif) DGifCloseFile(gif, &ignored);
  }
};

// Rows of an interlaced image are stored every 8th from 0, every 8th from
// 4, every 4th from 2, every 2nd from 1.
std::vector<unsigned> stored_row_order(unsigned height) {
  std::vector<unsigned> order;
  const unsigned starts[] = {0, 4, 2, 1};
  const unsigned steps[] = {8, 8, 4, 2};
  // Entry n of the result is the row that stored line n belongs in. A height of 10 gives 0 8, then
  // 4, then 2 6, then 1 3 5 7 9, each row once. A pass that starts past the last row adds nothing.
  for (int pass = 0; pass < 4; ++pass) {
    for (unsigned y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
  }
  return order;
}

std::string size_text(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// What to compose: the first block alone, all of them into one picture, or
// a picture after each.
enum class Compose { kFirst, kAll, kEach };

// `pictures` gets one entry for kFirst and kAll, and one for each block for kEach. `delays_ms` has
// one entry for each block drawn, while `images` also counts the blocks passed over undecoded.
struct Decoded {
  std::vector<Raster> pictures;
  std::vector<unsigned> delays_ms;
  unsigned images = 0;
};

// Walks the file's records in order. A graphic control extension fills `gcb` for the image after
// it; an image is checked against the limits, unpacked into `block_pixels` and drawn on the
// screen, after the block before it is disposed of. Success means at least one picture, which
// decode relies on when it takes the front one.
Result<Decoded> decode_blocks(std::span<const std::uint8_t> in, Compose compose,
                              const Layout& layout) {
  const std::size_t size = in.size();
  Source src{in.data(), size};
  int error = 0;
  OpenDecoder dec{DGifOpen(&src, read_from_memory, &error)};
  if (!dec.gif) return Error{"damaged GIF: " + gif_error(error)};
  GifFileType* gif = dec.gif;
  auto damaged = [gif] { return Error{"damaged GIF: " + gif_error(gif->Error)}; };

  // Judged before any memory is taken for them: a code of w bits stands for
  // fewer than 2^w pixels, and w is at most 12, so no file holds more than
  // 4096 pixels for every 12 bits. One this short cannot hold the pixels its
  // images claim, nor give its screen work that no image could fill.
  const std::uint64_t most = std::uint64_t{4096} * 8 * size / 12;
  std::uint64_t width = static_cast<unsigned>(gif->SWidth);
  std::uint64_t height = static_cast<unsigned>(gif->SHeight);
  // A 320 x 200 screen has 64000 pixels: a file of 23 bytes allows 62805 and is refused, one of 24
  // allows 65536 and goes on. A screen with a side of 0 passes here, and its first image is held
  // to the same limit further down.
  if (width * height > most) {
    return Error{"damaged GIF: a " + size_text(width, height) +
                 " picture needs more data than the file holds"};
  }
  // kFirst decodes a single block, which the check on each image's own size is enough to bound.
  if (compose != Compose::kFirst) {
    // The blocks together come from distinct bytes of the file.
    std::uint64_t all = 0;
    for (const BlockPlace& b : layout.blocks) all += std::uint64_t{b.place.width} * b.place.height;
    if (all > most) {
      return Error{"damaged GIF: blocks of " + std::to_string(all) +
                   " pixels in all need more data than the file holds"};
    }
  }
  std::span<const std::uint8_t> global;
  std::vector<std::uint8_t> global_colours;
  if (gif->SColorMap) {
    for (int k = 0; k < gif->SColorMap->ColorCount; ++k) {
      const GifColorType& c = gif->SColorMap->Colors[k];
      global_colours.insert(global_colours.end(), {c.Red, c.Green, c.Blue});
    }
    // Taken only when the vector is full, as growing it could move the bytes. Screen compares this
    // span's address and size with the first block's table to tell whether that block uses the
    // global one.
    global = global_colours;
  }

  Decoded out;
  std::optional<Screen> screen;
  std::vector<std::uint8_t> local_colours, block_pixels;
  GraphicsControlBlock gcb{};
  // A zeroed struct would name index 0 as transparent, so having none must be written out.
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      // What follows the first block is only counted: a damaged end is not
      // the first picture's fault.
      if (screen && compose == Compose::kFirst) break;
      return damaged();
    }
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return damaged();
      // The first byte of a sub-block is its length; the data DGifExtensionToGCB wants starts one
      // byte later.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        DGifExtensionToGCB(block[0], block + 1, &gcb);
      }
      // The remaining sub-blocks must be read up to the null that marks their end, or the next
      // record would be looked for in the middle of this one's data.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return damaged();
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return damaged();
    ++out.images;
    const GifImageDesc& desc = gif->Image;
    if (screen && compose == Compose::kFirst) {
      // Later blocks are counted, not decoded.
      int code_size = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) break;
      while (block != nullptr && DGifGetCodeNext(gif, &block) != GIF_ERROR) {
      }
      // `block` becomes null only when the data's end is reached, so a block left over means the
      // read failed. That ends the count without an error, and the first picture still stands.
      if (block != nullptr) break;
      continue;
    }
    // Only what lies on the screen is kept, so an image larger than it
    // would be decoded for nothing; no writer makes one.
    if (width > 0 && height > 0 &&
        (std::uint64_t(desc.Width) > width || std::uint64_t(desc.Height) > height)) {
      return Error{
          "damaged GIF: an image of " +
          size_text(static_cast<unsigned>(desc.Width), static_cast<unsigned>(desc.Height)) +
          " on a screen of " + size_text(width, height)};
    }
    // This stands before `block_pixels` is sized. For kFirst on a screen with a side of 0 it is
    // the only limit on the image, since the tests before it let such a screen through.
    if (std::uint64_t{static_cast<unsigned>(desc.Width)} * static_cast<unsigned>(desc.Height) >
        most) {
      return Error{
          "damaged GIF: a " +
          size_text(static_cast<unsigned>(desc.Width), static_cast<unsigned>(desc.Height)) +
          " picture needs more data than the file holds"};
    }
    std::span<const std::uint8_t> table = global;
    if (desc.ColorMap) {
      local_colours.clear();
      for (int k = 0; k < desc.ColorMap->ColorCount; ++k) {
        const GifColorType& c = desc.ColorMap->Colors[k];
        local_colours.insert(local_colours.end(), {c.Red, c.Green, c.Blue});
      }
      // An image's own table takes the place of the global one. The span is set after the loop
      // because the vector is refilled for each such image and may move while it grows.
      table = local_colours;
    }
    if (table.empty()) return Error{"a GIF image without a colour table"};

    // The image's lines as stored (interlaced ones out of order), each put
    // in its row.
    const auto block_width = static_cast<unsigned>(desc.Width);
    const auto lines = static_cast<unsigned>(desc.Height);
    block_pixels.assign(std::size_t{block_width} * lines, 0);
    const std::vector<unsigned> order =
        desc.Interlace ? stored_row_order(lines) : std::vector<unsigned>{};
    for (unsigned n = 0; n < lines; ++n) {
      const unsigned y = desc.Interlace ? order[n] : n;
      if (DGifGetLine(gif, block_pixels.data() + std::size_t{y} * block_width, desc.Width) ==
          GIF_ERROR) {
        return damaged();
      }
    }
    Block b;
    b.left = static_cast<unsigned>(std::max(0, desc.Left));
    b.top = static_cast<unsigned>(std::max(0, desc.Top));
    b.width = block_width;
    b.height = lines;
    b.pixels = block_pixels.data();
    b.table = table;
    b.transparent = gcb.TransparentColor;
    // An unspecified disposal, or a mode giflib has no name for, counts as leaving the block in
    // place.
    b.disposal = gcb.DisposalMode == DISPOSE_BACKGROUND ? Disposal::kBackground
                 : gcb.DisposalMode == DISPOSE_PREVIOUS ? Disposal::kPrevious
                                                        : Disposal::kLeave;
    // The screen is made only when the first block is ready, because that block's table and
    // transparent index decide how the screen starts. If either side of the screen is 0, both are
    // taken from the block.
    if (!screen) {
      if (width == 0 || height == 0) {
        width = block_width;
        height = lines;
      }
      screen.emplace(static_cast<unsigned>(width), static_cast<unsigned>(height), b, global,
                     static_cast<unsigned>(gif->SBackGroundColor));
    } else {
      // A block is disposed of only when another follows, and before that one is drawn. The last
      // block therefore stays in the final picture, and each frame of kEach is taken with its own
      // block still showing.
      screen->dispose();
    }
    screen->draw(b);
    // The file counts in hundredths of a second: a DelayTime of 7 becomes 70 ms.
    out.delays_ms.push_back(10 * static_cast<unsigned>(std::max(0, gcb.DelayTime)));
    if (compose == Compose::kEach) out.pictures.push_back(screen->picture());
    // A graphic control extension governs only the image that follows it. Without this reset, an
    // image that has none would take over the delay, disposal and transparent index of the one
    // before.
    gcb = GraphicsControlBlock{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  }
  if (!screen) return Error{"a GIF file that holds no image"};
  // kFirst and kAll differ only in how many blocks were drawn by now; both give the screen as it
  // ends.
  if (compose != Compose::kEach) out.pictures.push_back(screen->picture());
  return out;
}

}  // namespace

// Chooses how much of the file to compose: layout and is_animation judge from the headers whether
// the blocks make one still, and decode_blocks then draws all of them or just the first.
Result<Raster> decode(std::span<const std::uint8_t> in) {
  if (!looks_like(in)) {
    return Error{"not a GIF file (it does not begin with GIF87a or GIF89a)"};
  }
  const Layout places = layout(in);
  const auto screen_size = screen(in);
  // Stays true for a file of fewer than two blocks. One block gives the same picture either way,
  // and kFirst also forgives a damaged end after it.
  bool animated = true;
  if (screen_size && places.blocks.size() > 1) {
    // The marks is_animation takes are held to what the file could fill.
    const std::uint64_t pixels = std::uint64_t{screen_size->first} * screen_size->second;
    const std::uint64_t most = std::uint64_t{4096} * 8 * in.size() / 12;
    // The size is compared first so that is_animation does not allocate marks for a screen the
    // file could not fill. decode_blocks refuses such a screen anyway, whichever way it is asked
    // to compose.
    animated = pixels > most || is_animation(places, screen_size->first, screen_size->second);
  }
  Result<Decoded> d = decode_blocks(in, animated ? Compose::kFirst : Compose::kAll, places);
  if (!d) return Error{d.message()};
  Raster r = std::move(d.value().pictures.front());
  // A still of several blocks gets no note, since all of them are in the picture.
  if (animated && d.value().images > 1) {
    r.note = "the GIF holds " + std::to_string(d.value().images) +
             " images; only the first is read (gif-to-rsd reads every frame)";
  }
  return r;
}

Result<Animation> decode_frames(std::span<const std::uint8_t> in, std::uint64_t max_pixels) {
  if (!looks_like(in)) {
    return Error{"not a GIF file (it does not begin with GIF87a or GIF89a)"};
  }
  const Layout places = layout(in);
  if (auto s = screen(in)) {
    // A screen of 0 x 0 is the first block's size.
    if ((s->first == 0 || s->second == 0) && !places.blocks.empty()) {
      *s = {places.blocks.front().place.width, places.blocks.front().place.height};
    }
    // Each frame is a whole screen however small its block: 100 blocks on a 320 x 200 screen count
    // as 6400000 pixels. The number of blocks comes from layout, so nothing has been unpacked yet.
    const std::uint64_t all = std::uint64_t{s->first} * s->second * places.blocks.size();
    if (all > max_pixels) {
      return Error{"a GIF of " + std::to_string(places.blocks.size()) + " frames of " +
                   size_text(s->first, s->second) + ", " + std::to_string(all) +
                   " pixels in all; at most " + std::to_string(max_pixels) + " are read"};
    }
  }
  Result<Decoded> d = decode_blocks(in, Compose::kEach, places);
  if (!d) return Error{d.message()};
  // decode_blocks adds a delay and a picture together for each block, so the two lists have the
  // same length and order.
  return Animation{std::move(d.value().pictures), std::move(d.value().delays_ms)};
}

// Expects width x height indices in row order and 768 bytes of palette. After a first failure `ok`
// stays false and the later writing steps are skipped, but the encoder is still closed and the
// colour map freed before the error is returned.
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
  // Must come before the screen descriptor, with which giflib writes the signature. The graphic
  // control extension that carries transparency belongs to GIF89a.
  EGifSetGifVersion(gif, transparent.has_value());
  ok = ok && EGifPutScreenDesc(gif, int(width), int(height), 8, 0, map) == GIF_OK;
  // The extension has to be written before the image descriptor, as it applies to the image after
  // it.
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
    // EGifPutLine takes a pointer it may write through, so it is given a copy and the caller's
    // pixels stay as they are.
    std::memcpy(line.data(), pixels + std::size_t{y} * width, width);
    ok = EGifPutLine(gif, line.data(), int(width)) == GIF_OK;
  }
  // Read before closing, because EGifCloseFile frees the struct.
  const int code = gif->Error;
  int close_error = 0;
  // The close stands on the left of && so that it runs even after a failure: it writes the trailer
  // and releases the encoder.
  ok = EGifCloseFile(gif, &close_error) == GIF_OK && ok;
  // giflib made its own copy of the map for the screen, so this one is still ours to free.
  GifFreeMapObject(map);
  if (!ok) return Error{"GIF encoder: " + gif_error(code ? code : close_error)};
  return out;
}

// Writes the same way as encode_indexed, with a loop extension ahead of the frames and a graphic
// control extension ahead of each. Every frame covers the whole screen, so each `pixels` must
// point at width x height indices.
Result<std::vector<std::uint8_t>> encode_animation(unsigned width, unsigned height,
                                                   std::span<const Frame> frames,
                                                   const std::uint8_t* palette8,
                                                   std::optional<std::uint8_t> transparent) {
  using Bytes = std::vector<std::uint8_t>;
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    return Error{"a GIF holds pictures of 1 to 65535 pixels a side, not " +
                 size_text(width, height)};
  }
  if (frames.empty()) return Error{"an animation needs at least one frame"};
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
  EGifSetGifVersion(gif, true);
  ok = ok && EGifPutScreenDesc(gif, int(width), int(height), 8, 0, map) == GIF_OK;
  // Played over for ever (a count of 0).
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // The leading 1 is the sub-block's id, and the count follows in two bytes, low one first. Both
  // arrays list their bytes singly because a string literal would add a terminating zero to what
  // sizeof gives.
  static const GifByteType kForEver[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kLoopName, kLoopName) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof kForEver, kForEver) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  std::vector<GifPixelType> line(width);
  for (const Frame& frame : frames) {
    GraphicsControlBlock gcb{};
    // A see-through pixel must not show the frame before.
    gcb.DisposalMode = transparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
    // Rounded to the nearest hundredth of a second and held to the 16 bits of the field: 33 ms
    // becomes 3, 35 ms becomes 4, and 4 ms or less becomes 0.
    gcb.DelayTime = static_cast<int>(std::min(65535u, (frame.delay_ms + 5) / 10));
    gcb.TransparentColor = transparent ? *transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, int(width), int(height), false, nullptr) == GIF_OK;
    for (unsigned y = 0; ok && y < height; ++y) {
      std::memcpy(line.data(), frame.pixels + std::size_t{y} * width, width);
      ok = EGifPutLine(gif, line.data(), int(width)) == GIF_OK;
    }
  }
  const int code = gif->Error;
  int close_error = 0;
  ok = EGifCloseFile(gif, &close_error) == GIF_OK && ok;
  GifFreeMapObject(map);
  if (!ok) return Error{"GIF encoder: " + gif_error(code ? code : close_error)};
  return out;
}

}  // namespace formats::gif
