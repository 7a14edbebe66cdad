// The whole run of tiltbig and tiltsmall on any file: an N x N CEL of exactly
// 800 + N x N bytes comes out with the fixed header, its palette and every
// row i rotated right by i, status 0 and nothing printed; anything else is
// refused with one line, status 1, the file byte for byte as it was. No file
// is ever left beside it.
//
// The run is the very function the programs' main calls.
#include <algorithm>
#include <cstring>

#include "formats/cel.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "fuzz/checks/stream_redirect.h"
#include "tools/tilt/tilt.h"

namespace fuzzcheck {
namespace {

bool is_tile_file(Input file, std::size_t n) {
  return file.size() == formats::cel::file_size(n, n) &&
         formats::read_u16(file.data() + formats::cel::kMagicOffset) == formats::cel::kMagic &&
         formats::read_u16(file.data() + formats::cel::kWidthOffset) == n &&
         formats::read_u16(file.data() + formats::cel::kHeightOffset) == n;
}

// Output pixel j of row i is input pixel (j - i) mod n.
Bytes sheared(Input file, std::size_t n) {
  Bytes out(file.begin(), file.end());
  const formats::cel::Header h =
      formats::cel::make_header(static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(n));
  std::memcpy(out.data(), h.bytes, formats::cel::kHeaderSize);
  const std::uint8_t* in = file.data() + formats::cel::kPixelOffset;
  std::uint8_t* tile = out.data() + formats::cel::kPixelOffset;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) tile[i * n + j] = in[i * n + (j + n - i) % n];
  }
  return out;
}

std::string check_tilt(std::size_t n, Input file) {
  Scratch& dir = Scratch::fresh();
  std::string name = dir.put("in.cel", file);
  const char* const args[] = {name.c_str()};
  int status;
  std::string printed;
  {
    StreamRedirect out;
    // The reason a refusal gives on its second stream is not checked here.
    static std::FILE* const reasons = std::fopen("/dev/null", "w");
    status = tilt::run_tilt(n, args, stdout, reasons);
    printed = out.text();
  }

  if (dir.listing() != std::vector<std::string>{"in.cel"}) return "a stray file is left beside it";
  const Bytes after = read_all(name);
  if (!is_tile_file(file, n)) {
    if (status != 1) return "a file that is not an N x N CEL did not end with status 1";
    if (printed.empty() || printed.back() != '\n' || printed.find('\n') != printed.size() - 1) {
      return "a refusal did not print exactly one line: \"" + printed + "\"";
    }
    if (!std::ranges::equal(after, file)) return "a refused file was changed";
    return {};
  }
  if (status != 0 || !printed.empty()) return "a tile was refused: \"" + printed + "\"";
  if (after != sheared(file, n)) return "the result is not the sheared tile";
  return {};
}

}  // namespace

std::string tiltbig(Input file) {
  return check_tilt(tilt::kBigTile, file);
}

std::string tiltsmall(Input file) {
  return check_tilt(tilt::kSmallTile, file);
}

}  // namespace fuzzcheck
