// The work every library under test does, fixed once for the whole run: the
// workloads, their positions, colours and pixel blocks, and the picture files
// the loaders read. Every library draws exactly this, in this order.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/mode13h.h"

namespace bench {

inline constexpr int kWidth = base::kScreenWidth;
inline constexpr int kHeight = base::kScreenHeight;
inline constexpr int kFrameBytes = static_cast<int>(base::kScreenBytes);
inline constexpr int kBlockSide = 64;
inline constexpr int kBlockBytes = kBlockSide * kBlockSide;

enum class Work {
  fill_screen,
  clear_screen,
  fill_16x16,
  hruns,
  vruns,
  copy_to_screen,
  copy_from_screen,
  put_opaque,
  put_transparent_scattered,
  put_transparent_shape,
  put_inverted,
  grab,
  lines,
  circles,
  ellipses,
  boxes,
  pcx_runs,
  pcx_noise,
  pcx_mixed,
  cel_load,
  cel_save,
  rsd_load,
  rsd_save,
};
inline constexpr int kWorkCount = static_cast<int>(Work::rsd_save) + 1;

const char* name_of(Work w);

struct Point {
  std::int16_t x, y;
};
struct Segment {
  std::int16_t x1, y1, x2, y2, colour;
};
struct Axes {
  std::int16_t a, b;
};

// What a picture file workload reads, or writes to.
struct Files {
  std::string dir;
  std::string pcx_runs, pcx_noise, pcx_mixed;  // 320 x 200 PCX pictures
  std::string cel, cel_out;                    // a cel_width x cel_height CEL
  std::string bmp, bmp_out;                    // the same picture as an 8-bit BMP
  std::string rsd, rsd_out;                    // a set of rsd_count 32 x 32 sprites
  std::map<std::string, std::size_t> bytes;    // length of every file written
};

struct Scene {
  // Starting pictures: the drawing frame and the screen.
  std::vector<std::uint8_t> background;
  std::vector<std::uint8_t> screen_picture;

  std::uint8_t fill_colour = 0x5A;
  std::vector<Point> small_fills;  // top-left corners of the 16 x 16 fills
  std::vector<Point> block_spots;  // top-left corners of the 64 x 64 puts and grabs

  // 64 x 64 pixel blocks: no zeros; half zeros scattered; half zeros as one
  // solid shape (a filled disc on a zero ground).
  std::vector<std::uint8_t> opaque_block, scattered_block, shape_block;

  std::vector<Segment> lines;
  Point centre{160, 100};
  int max_radius = 99;
  std::vector<Axes> ellipse_axes;
  int box_count = 100;  // nested outlines (i, i)-(319 - i, 199 - i)

  // The 768-byte palette (6-bit levels) that the files carry.
  std::vector<std::uint8_t> palette;
  int cel_width = 255, cel_height = 200;
  std::vector<std::uint8_t> cel_pixels;
  int rsd_count = 64, rsd_side = 32;

  // The 64,000 pixels that each PCX file holds.
  std::vector<std::uint8_t> pcx_runs_picture, pcx_noise_picture, pcx_mixed_picture;

  Files files;
};

// Builds the scene from a fixed seed; the pictures are the same on every run.
Scene make_scene();

// Writes the picture files into a fresh temporary folder (files.dir), and
// removes them again.
void write_files(Scene& scene);
void remove_files(const Scene& scene);

// The pixels a PCX workload decodes.
const std::vector<std::uint8_t>& pcx_picture(const Scene& scene, Work w);
const std::string& pcx_path(const Scene& scene, Work w);

}  // namespace bench
