// Row-wrap shear of a square CEL tile: row i is rotated right by i pixels,
// the pixels leaving the right edge coming back in at the left. The tile
// size is fixed when the program is built (TILE_SIZE), and the named file is
// replaced by a TILE_SIZE x TILE_SIZE CEL holding its palette and the sheared
// tile. Exit status 0 on success, 1 on any failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/file_replace.h"
#include "formats/cel.h"

#ifndef TILE_SIZE
#error "TILE_SIZE must be defined to the tile's width and height"
#endif

namespace {

constexpr std::size_t N = TILE_SIZE;
static_assert(N >= 1 && N <= 255, "the tile size must fit the low byte of the header's width");

// The whole file as it is read and written: the header, then the palette and
// the tile, which are read straight into place and written back in one go.
struct CelImage {
  std::uint8_t header[formats::cel::kHeaderSize];
  std::uint8_t palbuf[formats::cel::kPaletteSize];
  std::uint8_t oldbuf[N * N];
};
static_assert(sizeof(CelImage) == formats::cel::file_size(N, N),
              "no padding inside the file image");
static_assert(offsetof(CelImage, palbuf) == formats::cel::kPaletteOffset);
static_assert(offsetof(CelImage, oldbuf) == formats::cel::kPixelOffset);

CelImage image;
// Each tile row twice, side by side, so that every rotation is one
// contiguous copy out of it.
std::uint8_t newbuf[2 * N * N];

int fail(const char* message) {
  std::puts(message);
  return 1;
}

// Refuses, with one line saying why, anything but an N x N CEL: `got` bytes
// were read and `longer` tells whether more followed.
bool is_tile_file(std::size_t got, bool longer) {
  const std::uint8_t* h = image.header;
  if (got < formats::cel::kHeightOffset + 2 ||
      formats::read_u16(h + formats::cel::kMagicOffset) != formats::cel::kMagic) {
    std::printf("Not a CEL file: a %zu x %zu CEL file was expected\n", N, N);
    return false;
  }
  unsigned width = formats::read_u16(h + formats::cel::kWidthOffset);
  unsigned height = formats::read_u16(h + formats::cel::kHeightOffset);
  if (width != N || height != N) {
    std::printf("Not a %zu x %zu CEL file: the picture is %u x %u\n", N, N, width, height);
    return false;
  }
  if (got != sizeof image || longer) {
    std::printf("Not a %zu x %zu CEL file: the file is not %zu bytes long\n", N, N, sizeof image);
    return false;
  }
  return true;
}

void shear() {
  for (std::size_t i = 0; i < N; ++i) {
    std::memcpy(newbuf + i * 2 * N, image.oldbuf + i * N, N);
    std::memcpy(newbuf + i * 2 * N + N, image.oldbuf + i * N, N);
  }
  // Output pixel j of row i is input pixel (j - i) mod N: the N bytes that
  // start N - i bytes into the doubled row.
  for (std::size_t i = 0; i < N; ++i)
    std::memcpy(image.oldbuf + i * N, newbuf + i * 2 * N + (N - i), N);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("Could not open file");
  const char* filename = argv[1];

  std::FILE* fp = std::fopen(filename, "rb");
  if (fp == nullptr) return fail("Could not open file");
  std::size_t got = std::fread(&image, 1, sizeof image, fp);
  bool longer = got == sizeof image && std::fgetc(fp) != EOF;
  bool read_failed = std::ferror(fp) != 0;
  std::fclose(fp);
  if (read_failed) return fail("Could not open file");
  if (!is_tile_file(got, longer)) return 1;

  shear();

  // The header is fixed whatever the input held; its reserved bytes are zero.
  const formats::cel::Header fixed = formats::cel::make_header(N, N);
  std::memcpy(image.header, fixed.bytes, sizeof image.header);

  base::FileReplacement out;
  if (!out.begin(filename) || !out.write_all(&image, sizeof image) || !out.commit())
    return fail("Could not write to file");
  return 0;
}
