// Row-wrap shear of a square CEL tile: row i is rotated right by i pixels,
// the pixels leaving the right edge coming back in at the left. The named
// file is replaced by an N x N CEL holding its palette and the sheared tile;
// each of many files named is treated in turn as if it were the only one.
#include "tools/tilt/tilt.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "formats/cel.h"
#include "tools/common/each_file.h"

namespace tilt {
namespace {

constexpr std::size_t kMaxTile = 255;  // the header's width must fit its low byte

constexpr const char* kCannotOpen = "Could not open file";
constexpr const char* kCannotWrite = "Could not write to file";

// Refuses anything but an n x n CEL: the first `got` bytes of `image` were
// read and `longer` tells whether more followed. Fills `line` and `reason`
// when it refuses; the line is the one the tool has always printed.
bool is_tile_file(const std::vector<std::uint8_t>& image, std::size_t n, std::size_t got,
                  bool longer, std::string& line, std::string& reason) {
  namespace cel = formats::cel;
  char text[96];
  const cel::Inspection in = cel::inspect({image.data(), got});
  if (in.fault == cel::Fault::kNoSize || in.fault == cel::Fault::kWrongMagic) {
    std::snprintf(text, sizeof text, "Not a CEL file: a %zu x %zu CEL file was expected", n, n);
    line = text;
    reason = in.fault == cel::Fault::kNoSize
                 ? "the file is " + std::to_string(got) + " bytes long, too short for a CEL header"
                 : "it does not begin with the CEL magic number (the bytes 19 91)";
    return false;
  }
  const unsigned width = in.fields.width;
  const unsigned height = in.fields.height;
  if (width != n || height != n) {
    std::snprintf(text, sizeof text, "Not a %zu x %zu CEL file: the picture is %u x %u", n, n,
                  width, height);
    line = text;
    reason = "the tile must be " + std::to_string(n) + " x " + std::to_string(n) +
             " pixels; this picture is " + std::to_string(width) + " x " + std::to_string(height);
    return false;
  }
  // Cut off anywhere after the size, or followed by more: not the tile's length.
  if (!in.ok() || longer) {
    std::snprintf(text, sizeof text, "Not a %zu x %zu CEL file: the file is not %zu bytes long", n,
                  n, in.needed);
    line = text;
    reason = longer
                 ? "the file is longer than the " + std::to_string(in.needed) + " bytes of a tile"
                 : "the file ends after " + std::to_string(got) + " of its " +
                       std::to_string(in.needed) + " bytes";
    return false;
  }
  return true;
}
}  // namespace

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

namespace {

// Shears one file in place, as the tool always has: the file is replaced
// only by a whole sheared tile. `line` keeps the text of a refusal.
tools::Outcome shear_file(std::size_t n, const char* filename, std::vector<std::uint8_t>& image,
                          std::string& line) {
  // The whole file as it is read and written: the header, then the palette
  // and the tile, read and written back in one go. It is locked from the
  // read to the rename, so that another run of the kit on it waits its turn.
  image.clear();
  bool longer = false;
  base::Failure why;
  base::FileReplacement replacement;
  const base::Rewrite opened =
      base::begin_rewrite(replacement, filename, formats::cel::file_size(n, n), image, longer, why);
  if (opened == base::Rewrite::kCannotOpen) {
    return {kCannotOpen, why.failed() ? why.text() : replacement.reason()};
  }
  const std::size_t got = image.size();
  image.resize(formats::cel::file_size(n, n));
  std::string reason;
  if (!is_tile_file(image, n, got, longer, line, reason)) return {line.c_str(), reason};
  if (opened == base::Rewrite::kNotWritable) return {kCannotWrite, replacement.reason()};

  shear(image.data() + formats::cel::kPixelOffset, n);

  // The header is fixed whatever the input held; its reserved bytes are zero.
  const auto side = static_cast<std::uint16_t>(n);
  const formats::cel::Header fixed = formats::cel::make_header(side, side);
  std::memcpy(image.data(), fixed.bytes, formats::cel::kHeaderSize);

  if (!replacement.write_all(image.data(), image.size()) || !replacement.commit()) {
    return {kCannotWrite, replacement.reason()};
  }
  return {};
}

const char* tool_name(std::size_t n) {
  return n == kBigTile ? "tiltbig" : n == kSmallTile ? "tiltsmall" : "tilt";
}

}  // namespace

int run_tilt(std::size_t tile_size, std::span<const char* const> args, std::FILE* out,
             std::FILE* err) {
  const std::size_t n = tile_size;
  if (n < 1 || n > kMaxTile) {
    std::fprintf(out, "Unsupported tile size\n");
    return 1;
  }
  const std::string usage =
      "Usage: " + std::string(tool_name(n)) +
      " FILE...\n"
      "Shears each " +
      std::to_string(n) + " x " + std::to_string(n) +
      " CEL tile in place: row i is rotated right by i pixels.\n"
      "Each file is rewritten whole or left as it was. For a file that fails, one\n"
      "line on standard output says what went wrong, and a second on standard\n"
      "error names the file and the reason.\n"
      "Exit status: 0 when every file was sheared, 1 when any failed, 2 for an\n"
      "unknown option.\n"
      "\n"
      "  --help     this text\n"
      "  --version  the kit's version\n"
      "  --         ends the options (for file names that begin with -)\n";
  const tools::ToolText text{tool_name(n), TILT_VERSION, usage.c_str()};
  std::vector<std::uint8_t> image(formats::cel::file_size(n, n));
  std::string line;
  return tools::run_on_each_file(args, text, out, err, [&](const char* filename) {
    return shear_file(n, filename, image, line);
  });
}

}  // namespace tilt
