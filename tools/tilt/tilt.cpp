// Row-wrap shear of a square CEL tile: row i is rotated right by i pixels,
// the pixels leaving the right edge coming back in at the left. The named
// file is replaced by an N x N CEL holding its palette and the sheared tile.
#include "tools/tilt/tilt.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/file_replace.h"
#include "formats/cel.h"

namespace tilt {
namespace {

constexpr std::size_t kMaxTile = 255;  // the header's width must fit its low byte

int fail(std::FILE* out, const char* message) {
  std::fprintf(out, "%s\n", message);
  return 1;
}

// Refuses, with one line saying why, anything but an n x n CEL: `got` bytes
// of `image` were read and `longer` tells whether more followed.
bool is_tile_file(const std::vector<std::uint8_t>& image, std::size_t n, std::size_t got,
                  bool longer, std::FILE* out) {
  const std::uint8_t* h = image.data();
  if (got < formats::cel::kHeightOffset + 2 ||
      formats::read_u16(h + formats::cel::kMagicOffset) != formats::cel::kMagic) {
    std::fprintf(out, "Not a CEL file: a %zu x %zu CEL file was expected\n", n, n);
    return false;
  }
  unsigned width = formats::read_u16(h + formats::cel::kWidthOffset);
  unsigned height = formats::read_u16(h + formats::cel::kHeightOffset);
  if (width != n || height != n) {
    std::fprintf(out, "Not a %zu x %zu CEL file: the picture is %u x %u\n", n, n, width, height);
    return false;
  }
  if (got != image.size() || longer) {
    std::fprintf(out, "Not a %zu x %zu CEL file: the file is not %zu bytes long\n", n, n,
                 image.size());
    return false;
  }
  return true;
}

// Each tile row twice, side by side, so that every rotation is one
// contiguous copy out of it.
void shear(std::uint8_t* tile, std::size_t n) {
  std::vector<std::uint8_t> doubled(2 * n * n);
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(doubled.data() + i * 2 * n, tile + i * n, n);
    std::memcpy(doubled.data() + i * 2 * n + n, tile + i * n, n);
  }
  // Output pixel j of row i is input pixel (j - i) mod n: the n bytes that
  // start n - i bytes into the doubled row.
  for (std::size_t i = 0; i < n; ++i)
    std::memcpy(tile + i * n, doubled.data() + i * 2 * n + (n - i), n);
}

}  // namespace

int run_tilt(std::size_t tile_size, std::span<const char* const> args, std::FILE* out) {
  const std::size_t n = tile_size;
  if (n < 1 || n > kMaxTile) return fail(out, "Unsupported tile size");
  if (args.empty() || args[0] == nullptr) return fail(out, "Could not open file");
  const char* filename = args[0];

  // The whole file as it is read and written: the header, then the palette
  // and the tile, read and written back in one go. It is locked from the
  // read to the rename, so that another run of the kit on it waits its turn.
  std::vector<std::uint8_t> image;
  bool longer = false;
  base::Failure why;
  base::FileReplacement replacement;
  const base::Rewrite opened =
      base::begin_rewrite(replacement, filename, formats::cel::file_size(n, n), image, longer, why);
  if (opened == base::Rewrite::kCannotOpen) return fail(out, "Could not open file");
  const std::size_t got = image.size();
  image.resize(formats::cel::file_size(n, n));
  if (!is_tile_file(image, n, got, longer, out)) return 1;
  if (opened == base::Rewrite::kNotWritable) return fail(out, "Could not write to file");

  shear(image.data() + formats::cel::kPixelOffset, n);

  // The header is fixed whatever the input held; its reserved bytes are zero.
  const auto side = static_cast<std::uint16_t>(n);
  const formats::cel::Header fixed = formats::cel::make_header(side, side);
  std::memcpy(image.data(), fixed.bytes, formats::cel::kHeaderSize);

  if (!replacement.write_all(image.data(), image.size()) || !replacement.commit()) {
    return fail(out, "Could not write to file");
  }
  return 0;
}

}  // namespace tilt
