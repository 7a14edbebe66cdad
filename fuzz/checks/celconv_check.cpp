// The converter's reading paths on any file, run through its own main:
//
// png-to-cel either succeeds with status 0 and a CEL of the picture's size
// (the header as the kit writes it, 800 + width x height bytes, palette
// levels 0-63), saying nothing but warnings, or fails with status 1, one
// "celconv: " message and no output. It takes PNG, GIF, BMP, PCX and CEL
// pictures, told by their first bytes. info tells the format from the first bytes as every
// file the converter reads begins (formats/kind.h), prints "format: <it>" and "field: value" lines,
// and ends with status 0, or 1 and a message; a file of no known kind prints nothing. Neither
// changes the input or leaves any other file (a temporary) beside it.
//
// The run is the very function the program's main calls.
#include <algorithm>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "formats/cel.h"
#include "formats/rsd.h"
#include "fuzz/checks/checks.h"
#include "fuzz/checks/scratch.h"
#include "fuzz/checks/stream_redirect.h"
#include "tools/convert/celconv.h"

namespace fuzzcheck {
namespace {

struct Run {
  int status;
  std::string out, err;
};

Run run_celconv(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  Run r;
  StreamRedirect out(stdout);
  StreamRedirect err(stderr);
  r.status = celconv::run_celconv(argv, stdout, stderr);
  r.out = out.text();
  r.err = err.text();
  return r;
}

// A refusal: status 1, nothing on standard output unless allowed, and one
// line naming the program on standard error.
std::string check_refusal(const Run& r, const char* what) {
  if (r.status != 1) return std::string(what) + " ended with status " + std::to_string(r.status);
  if (r.err.rfind("celconv: ", 0) != 0 || r.err.back() != '\n' ||
      r.err.find('\n') != r.err.size() - 1) {
    return std::string(what) + " did not print one message: \"" + r.err + "\"";
  }
  return {};
}

std::uint32_t read_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Width and height from the IHDR chunk, which a PNG must hold first.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(Input f) {
  static constexpr std::uint8_t kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                            0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (f.size() < sizeof kStart + 8 || !std::equal(std::begin(kStart), std::end(kStart), f.data())) {
    return std::nullopt;
  }
  return std::pair{read_be32(f.data() + 16), read_be32(f.data() + 20)};
}

// The size a picture's header gives, for every format png-to-cel reads;
// nothing for a file of none of them. A GIF whose screen is 0 pixels on a
// side is the size of its first image, which this does not look for: 0 x 0
// then stands for "not checked".
std::optional<std::pair<std::uint32_t, std::uint32_t>> picture_size(Input f) {
  if (auto png = png_size(f)) return png;
  auto u16 = [&](std::size_t at) { return std::uint32_t{formats::read_u16(f.data() + at)}; };
  if (f.size() >= 10 &&
      (std::memcmp(f.data(), "GIF87a", 6) == 0 || std::memcmp(f.data(), "GIF89a", 6) == 0)) {
    if (u16(6) == 0 || u16(8) == 0) return std::pair{0u, 0u};
    return std::pair{u16(6), u16(8)};
  }
  if (f.size() >= 26 && f[0] == 'B' && f[1] == 'M') {
    if (formats::read_u32(f.data() + 14) == 12) return std::pair{u16(18), u16(20)};
    const auto height = static_cast<std::int32_t>(formats::read_u32(f.data() + 22));
    return std::pair{formats::read_u32(f.data() + 18),
                     static_cast<std::uint32_t>(height < 0 ? -std::int64_t{height} : height)};
  }
  if (f.size() >= 6 && formats::read_u16(f.data()) == formats::cel::kMagic) {
    return std::pair{u16(2), u16(4)};
  }
  if (f.size() >= 12 && f[0] == 0x0A) return std::pair{u16(8) - u16(4) + 1, u16(10) - u16(6) + 1};
  return std::nullopt;
}

// Messages of a run that succeeded: warnings only, each a line of its own.
bool only_warnings(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("celconv: ", 0) != 0 || line.find(": warning: ") == std::string::npos) {
      return false;
    }
  }
  return err.empty() || err.back() == '\n';
}

std::string png_to_cel(Input file) {
  Scratch& dir = Scratch::fresh();
  const std::string in = dir.put("in.png", file);
  const std::string out = dir.path("out.cel");
  const Run r = run_celconv({"png-to-cel", in, out});

  if (!std::ranges::equal(read_all(in), file)) return "png-to-cel changed its input";
  if (!r.out.empty()) return "png-to-cel printed on standard output";
  if (r.status != 0) {
    if (dir.listing() != std::vector<std::string>{"in.png"}) {
      return "a failed png-to-cel left a file behind";
    }
    return check_refusal(r, "a failed png-to-cel");
  }
  if (!only_warnings(r.err)) return "png-to-cel succeeded with a message: \"" + r.err + "\"";
  if (dir.listing() != std::vector<std::string>{"in.png", "out.cel"}) {
    return "png-to-cel left other files than its output";
  }
  const auto size = picture_size(file);
  if (!size) return "png-to-cel converted a file that does not begin as a picture it reads";
  const auto [width, height] = *size;
  const Bytes cel_file = read_all(out);
  if (width == 0 && height == 0) return {};
  if (width > 65535 || height > 65535) return "png-to-cel converted a picture too large for CEL";
  if (cel_file.size() != formats::cel::file_size(width, height)) {
    return "the CEL is not 800 + width x height bytes";
  }
  const formats::cel::Header h = formats::cel::make_header(static_cast<std::uint16_t>(width),
                                                           static_cast<std::uint16_t>(height));
  if (!std::equal(std::begin(h.bytes), std::end(h.bytes), cel_file.begin())) {
    return "the CEL's header is not the kit's for the PNG's size";
  }
  const auto palette = cel_file.begin() + formats::cel::kPaletteOffset;
  if (std::any_of(palette, palette + formats::cel::kPaletteSize,
                  [](std::uint8_t v) { return v > 63; })) {
    return "the CEL's palette has a level above 63";
  }
  return {};
}

// The format info must report, from the first bytes; empty for none.
std::string expected_format(Input f) {
  constexpr const char* kRsd = formats::rsd::kSignature;
  constexpr std::size_t kRsdSize = formats::rsd::kSignatureSize;  // with its zero byte
  if (f.size() >= kRsdSize && std::memcmp(f.data(), kRsd, kRsdSize) == 0) return "RSD";
  if (f.size() >= 2 && formats::read_u16(f.data()) == formats::cel::kMagic) return "CEL";
  constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (f.size() >= 8 && std::memcmp(f.data(), kPng, 8) == 0) return "PNG";
  if (f.size() >= 6 &&
      (std::memcmp(f.data(), "GIF87a", 6) == 0 || std::memcmp(f.data(), "GIF89a", 6) == 0)) {
    return "GIF";
  }
  if (f.size() >= 12 && std::memcmp(f.data(), "GIMP Palette", 12) == 0) return "GPL";
  if (f.size() >= 8 && std::memcmp(f.data(), "JASC-PAL", 8) == 0) return "JASC-PAL";
  if (f.size() == 768) return "PAL";
  if (!f.empty() && f[0] == 0x0A) return "PCX";
  if (f.size() >= 2 && f[0] == 'B' && f[1] == 'M') return "BMP";
  return {};
}

std::string info(Input file) {
  Scratch& dir = Scratch::fresh();
  const std::string in = dir.put("in", file);
  const Run r = run_celconv({"info", in});

  if (!std::ranges::equal(read_all(in), file)) return "info changed its input";
  if (dir.listing() != std::vector<std::string>{"in"}) return "info left a file behind";
  const std::string format = expected_format(file);
  if (format.empty()) {
    if (!r.out.empty()) return "info printed fields of a file of no known kind";
    return check_refusal(r, "info on a file of no known kind");
  }
  if (r.out.rfind("format: " + format + "\n", 0) != 0) {
    return "info did not report the format " + format + ": \"" + r.out.substr(0, 40) + "\"";
  }
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(": ");
    if (colon == 0 || colon == std::string::npos || colon + 2 == line.size()) {
      return "info printed a line that is not \"field: value\": \"" + line + "\"";
    }
  }
  if (r.out.back() != '\n') return "info's last line is not ended";
  if (r.status == 0) return only_warnings(r.err) ? std::string() : "info succeeded with a message";
  return check_refusal(r, "a failed info");
}

}  // namespace

std::string celconv(Input file) {
  std::string failure = png_to_cel(file);
  if (failure.empty()) failure = info(file);
  return failure;
}

}  // namespace fuzzcheck
