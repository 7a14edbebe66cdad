// The fixed scene and the picture files built from it.
#include "scene.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "formats/cel.h"
#include "formats/pcx.h"
#include "formats/rsd.h"

namespace bench {
namespace {

// A small fixed-seed generator, so every run and every library sees the same scene.
class Random {
 public:
  // The seed must not be 0: shifts and exclusive-ors of 0 give 0, so next would return nothing
  // else.
  explicit Random(std::uint32_t seed) : s_(seed) {}
  std::uint32_t next() {
    // The three shifts and their order fix the whole sequence; changing one changes the pictures
    // and positions drawn from it.
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Gives 0 to n - 1, so below(105) ends at 104. n must be above 0, as a remainder by 0 is
  // undefined.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 11); }

 private:
  std::uint32_t s_;
};

// Takes n draws from the caller's generator, so a change of length here also changes whatever is
// drawn afterwards.
std::vector<std::uint8_t> noise(Random& rnd, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = rnd.byte();
  return v;
}

// Bands of 16 to 120 pixels of one colour: long runs, some crossing row ends.
std::vector<std::uint8_t> banded(Random& rnd) {
  std::vector<std::uint8_t> v(kFrameBytes);
  std::size_t k = 0;
  while (k < v.size()) {
    std::size_t n = 16 + static_cast<std::size_t>(rnd.below(105));
    std::uint8_t c = rnd.byte();
    // The second bound cuts the last band short where the frame ends.
    for (std::size_t i = 0; i < n && k < v.size(); ++i) v[k++] = c;
  }
  return v;
}

// 32 x 20 tiles, alternately noise and one flat colour.
std::vector<std::uint8_t> tiled(Random& rnd) {
  std::vector<std::uint8_t> v(kFrameBytes);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Tile column plus tile row decides. Pixel (40, 25) is in tile (1, 1), sum 2, so it is flat
      // with colour 17 + 3 = 20; pixel (40, 5) is in tile (1, 0) and takes noise. Only noise
      // pixels advance the generator.
      bool flat = ((x / 32) + (y / 20)) % 2 == 0;
      v[y * kWidth + x] =
          flat ? static_cast<std::uint8_t>(17 * (x / 32) + 3 * (y / 20)) : rnd.byte();
    }
  }
  return v;
}

void put_u16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, and low byte first within each half: 0x12345678 goes out as 78 56 34 12.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// A PCX file as a painter would write it: a full header, each row encoded on
// its own (so decoders that restart at every row agree), the palette marker
// and the palette in 8-bit levels.
std::vector<std::uint8_t> encode_pcx(const std::vector<std::uint8_t>& px,
                                     const std::vector<std::uint8_t>& palette) {
  namespace pcx = formats::pcx;
  // Starts as zeros, so only the fields that differ from 0 are set below; the left and top edges
  // stay 0.
  std::vector<std::uint8_t> out(pcx::kHeaderSize, 0);
  out[0] = pcx::kManufacturer;
  out[1] = 5;  // version
  out[2] = pcx::kEncodingRunLength;
  out[3] = pcx::kBitsPerPixel;
  // PCX stores the last column and row, not the size: 319 is 0x13F, stored as 3F 01. The last row,
  // 199, fits one byte and its high byte stays 0.
  out[8] = (kWidth - 1) & 0xFF;
  out[9] = (kWidth - 1) >> 8;
  out[10] = kHeight - 1;
  out[12] = 72;  // dots per inch
  out[14] = 72;
  out[65] = pcx::kPlanes;
  // Bytes per row, here the full width and not the last column: 320 is 0x140, stored as 40 01.
  out[66] = kWidth & 0xFF;
  out[67] = kWidth >> 8;
  out[68] = 1;  // colour palette
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = px.data() + y * kWidth;
    int x = 0;
    while (x < kWidth) {
      int n = 1;
      while (x + n < kWidth && n < pcx::kRunCount && row[x + n] == row[x]) ++n;
      // A lone pixel is written bare unless its value would itself read as a count byte. With the
      // PCX flags C0 and limit 63, a lone C5 becomes C1 C5, and 100 pixels of 7 become FF 07 E5
      // 07, counts of 63 and 37.
      if (n > 1 || row[x] >= pcx::kRunFlags) {
        out.push_back(static_cast<std::uint8_t>(pcx::kRunFlags | n));
      }
      out.push_back(row[x]);
      x += n;
    }
  }
  out.push_back(pcx::kPaletteMarker);
  // The scene's levels are 6-bit, so the shift brings them to the 8-bit scale: 63 becomes 252.
  for (std::uint8_t level : palette) out.push_back(static_cast<std::uint8_t>(level << 2));
  return out;
}

std::vector<std::uint8_t> encode_cel(const Scene& s) {
  formats::cel::Header h = formats::cel::make_header(static_cast<std::uint16_t>(s.cel_width),
                                                     static_cast<std::uint16_t>(s.cel_height));
  // Sized once and filled in place: inserting into the vector of the header
  // alone made GCC 12 at -O3 warn of a copy past that header's bounds.
  std::vector<std::uint8_t> out(formats::cel::kHeaderSize + s.palette.size() + s.cel_pixels.size());
  // Each copy returns where it stopped, which is where the next part starts. The palette goes in
  // with its 6-bit levels unscaled, unlike in the PCX and BMP files.
  auto at = std::copy(h.bytes, h.bytes + formats::cel::kHeaderSize, out.begin());
  at = std::copy(s.palette.begin(), s.palette.end(), at);
  std::copy(s.cel_pixels.begin(), s.cel_pixels.end(), at);
  return out;
}

// The same picture as an uncompressed 8-bit BMP: rows bottom up, padded to 4 bytes.
std::vector<std::uint8_t> encode_bmp(const Scene& s) {
  // Rounds up to a multiple of 4: a width of 255 gives (255 + 3) & ~3 = 256, one byte of padding
  // per row.
  const std::uint32_t stride = (static_cast<std::uint32_t>(s.cel_width) + 3) & ~3u;
  // File header, information header and 256 palette entries of 4 bytes: the pixels start at byte
  // 1078.
  const std::uint32_t data_at = 14 + 40 + 1024;
  std::vector<std::uint8_t> out{'B', 'M'};
  put_u32(out, data_at + stride * static_cast<std::uint32_t>(s.cel_height));
  put_u32(out, 0);
  put_u32(out, data_at);
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(s.cel_width));
  // A positive height tells BMP readers that the bottom row comes first, which the pixel loop
  // below has to match.
  put_u32(out, static_cast<std::uint32_t>(s.cel_height));
  put_u16(out, 1);
  put_u16(out, 8);
  put_u32(out, 0);  // no compression
  put_u32(out, stride * static_cast<std::uint32_t>(s.cel_height));
  put_u32(out, 2835);
  put_u32(out, 2835);
  put_u32(out, base::kPaletteEntries);
  put_u32(out, 0);
  for (unsigned k = 0; k < base::kPaletteEntries; ++k) {
    // BMP palette entries run blue, green, red and a zero byte, so the three levels are taken
    // backwards.
    for (int c = 2; c >= 0; --c)
      out.push_back(static_cast<std::uint8_t>(s.palette[3 * k + c] << 2));
    out.push_back(0);
  }
  for (int y = s.cel_height - 1; y >= 0; --y) {
    const std::uint8_t* row = s.cel_pixels.data() + y * s.cel_width;
    out.insert(out.end(), row, row + s.cel_width);
    out.resize(out.size() + (stride - static_cast<std::uint32_t>(s.cel_width)), 0);
  }
  return out;
}

std::vector<std::uint8_t> encode_rsd(const Scene& s) {
  const auto header = formats::rsd::encode_header(static_cast<std::int16_t>(s.rsd_count));
  std::vector<std::uint8_t> out(header.begin(), header.end());
  // A generator of its own keeps the sprites the same whatever make_scene draws, and leaves the
  // scene's sequence alone.
  Random rnd(77);
  for (int i = 0; i < s.rsd_count; ++i) {
    const auto side = static_cast<std::uint8_t>(s.rsd_side);
    const auto size = formats::rsd::encode_record_size(side, side);
    out.insert(out.end(), size.begin(), size.end());
    std::vector<std::uint8_t> px = noise(rnd, static_cast<std::size_t>(s.rsd_side * s.rsd_side));
    out.insert(out.end(), px.begin(), px.end());
  }
  return out;
}

void write_file(Files& files, const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // The close is checked too, since buffered bytes may reach the disk only then and fail there.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
  // Recorded only after a complete write. The limit target sizes its buffer by the largest entry
  // and looks up its read and write lengths here.
  files.bytes[path] = bytes.size();
}

}  // namespace

const char* name_of(Work w) {
  // The order must be that of Work, whose value is the index. A name too many does not compile,
  // but one too few leaves a null pointer at the end.
  static constexpr std::array<const char*, kWorkCount> names = {
      "fill_screen",
      "clear_screen",
      "fill_16x16",
      "hruns",
      "vruns",
      "copy_to_screen",
      "copy_from_screen",
      "put_opaque",
      "put_transparent_scattered",
      "put_transparent_shape",
      "put_inverted",
      "grab",
      "lines",
      "circles",
      "ellipses",
      "boxes",
      "pcx_runs",
      "pcx_noise",
      "pcx_mixed",
      "cel_load",
      "cel_save",
      "rsd_load",
      "rsd_save",
  };
  return names[static_cast<std::size_t>(w)];
}

Scene make_scene() {
  Scene s;
  // One generator feeds everything below in order, so adding, removing or moving a draw changes
  // all that follows, and with it the checksums of the workloads.
  Random rnd(20240601);
  s.background = noise(rnd, kFrameBytes);
  s.screen_picture = noise(rnd, kFrameBytes);

  for (int i = 0; i < 1000; ++i) {
    // The + 1 admits the last corner that still fits: x reaches 304, and 304 + 15 = 319 is the
    // last column. The braces also fix that x is drawn before y.
    s.small_fills.push_back({static_cast<std::int16_t>(rnd.below(kWidth - 16 + 1)),
                             static_cast<std::int16_t>(rnd.below(kHeight - 16 + 1))});
  }
  for (int i = 0; i < 100; ++i) {
    s.block_spots.push_back({static_cast<std::int16_t>(rnd.below(kWidth - kBlockSide + 1)),
                             static_cast<std::int16_t>(rnd.below(kHeight - kBlockSide + 1))});
  }

  s.opaque_block.resize(kBlockBytes);
  // 1 to 255, because 0 is the transparent colour and this block must have none.
  for (auto& b : s.opaque_block) b = static_cast<std::uint8_t>(1 + rnd.below(255));
  s.scattered_block = s.opaque_block;
  for (auto& b : s.scattered_block) b = rnd.below(2) ? b : 0;
  // A disc of radius 25.5 covers half of the 64 x 64 block.
  s.shape_block = s.opaque_block;
  for (int y = 0; y < kBlockSide; ++y) {
    for (int x = 0; x < kBlockSide; ++x) {
      // The centre lies between pixels 31 and 32, so distances are doubled to stay whole: 51 is
      // twice 25.5. Pixel (31, 31) gives 1 + 1 = 2 and stays; the corner gives 3969 + 3969 = 7938,
      // above 2601, and is cleared.
      int dx = 2 * x - 63, dy = 2 * y - 63;
      if (dx * dx + dy * dy > 51 * 51) s.shape_block[y * kBlockSide + x] = 0;
    }
  }

  for (int i = 0; i < 10000; ++i) {
    s.lines.push_back({static_cast<std::int16_t>(rnd.below(kWidth)),
                       static_cast<std::int16_t>(rnd.below(kHeight)),
                       static_cast<std::int16_t>(rnd.below(kWidth)),
                       static_cast<std::int16_t>(rnd.below(kHeight)),
                       static_cast<std::int16_t>(rnd.byte())});
  }
  // 19 widths by 12 heights, 228 ellipses. Around (160, 100) the largest reaches x = 312 and y =
  // 196, so none needs clipping.
  for (int a = 8; a <= 152; a += 8) {
    for (int b = 8; b <= 96; b += 8) {
      s.ellipse_axes.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)});
    }
  }

  s.palette.resize(base::kPaletteBytes);
  for (auto& level : s.palette)
    level = static_cast<std::uint8_t>(rnd.below(base::kHighestLevel + 1));
  s.cel_pixels = noise(rnd, static_cast<std::size_t>(s.cel_width * s.cel_height));

  s.pcx_runs_picture = banded(rnd);
  s.pcx_noise_picture = noise(rnd, kFrameBytes);
  s.pcx_mixed_picture = tiled(rnd);
  return s;
}

void write_files(Scene& s) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "rasterkit-bench-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards. dir is
  // set only once the folder exists.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  Files& f = s.files;
  f.dir = pattern;
  f.pcx_runs = f.dir + "/runs.pcx";
  f.pcx_noise = f.dir + "/noise.pcx";
  f.pcx_mixed = f.dir + "/mixed.pcx";
  f.cel = f.dir + "/picture.cel";
  f.cel_out = f.dir + "/saved.cel";
  f.bmp = f.dir + "/picture.bmp";
  f.bmp_out = f.dir + "/saved.bmp";
  f.rsd = f.dir + "/sprites.rsd";
  f.rsd_out = f.dir + "/saved.rsd";
  write_file(f, f.pcx_runs, encode_pcx(s.pcx_runs_picture, s.palette));
  write_file(f, f.pcx_noise, encode_pcx(s.pcx_noise_picture, s.palette));
  write_file(f, f.pcx_mixed, encode_pcx(s.pcx_mixed_picture, s.palette));
  write_file(f, f.cel, encode_cel(s));
  write_file(f, f.bmp, encode_bmp(s));
  write_file(f, f.rsd, encode_rsd(s));
}

// Removes whatever the save workloads left in the folder as well. An empty dir means no folder was
// made, and nothing is touched.
void remove_files(const Scene& s) {
  if (!s.files.dir.empty()) std::filesystem::remove_all(s.files.dir);
}

// Any workload other than the first two gets the mixed picture, so pass only PCX workloads.
// pcx_path must choose in the same way, or the pixels and the file would not match.
const std::vector<std::uint8_t>& pcx_picture(const Scene& s, Work w) {
  return w == Work::pcx_runs    ? s.pcx_runs_picture
         : w == Work::pcx_noise ? s.pcx_noise_picture
                                : s.pcx_mixed_picture;
}

const std::string& pcx_path(const Scene& s, Work w) {
  return w == Work::pcx_runs    ? s.files.pcx_runs
         : w == Work::pcx_noise ? s.files.pcx_noise
                                : s.files.pcx_mixed;
}

}  // namespace bench
