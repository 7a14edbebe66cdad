// rasterlib::game: drawing for games, beside the library's exact routines.
//
// The routines of rasterlib/rasterlib.h keep the contract of the programs
// written for them: 16-bit arguments and a y that selects its row by its low
// 8 bits, so that y = -1 is row 255 (outside, nothing drawn) and y = 260 is
// row 4. A game moves its sprites across every edge, and wants a sprite at
// y = -6 to show its lower rows. The routines here take plain int
// coordinates and clip them as whole values on every edge: whatever lies
// inside 0-319 x 0-199 is drawn, nothing else, and nothing wraps, for any
// int argument. None of them touches a byte outside the frame buffer, the
// pixel block or the palette it is given.
//
// Conventions.
//   Frame buffers are the library's: 320 x 200 bytes, pixel (x, y) at byte
//   320 y + x, the frame buffer last among the arguments.
//   Every routine also draws on a Surface: a picture of any size, rows of
//   `width` bytes each `pitch` bytes after the one before, clipped to its
//   own width and height in the same way. The frame-buffer forms are the
//   Surface forms on Surface::frame(fb): the same pixels.
//   A pixel block is width x height bytes, rows top to bottom without gaps
//   (a SPRITE's spr, the overloads taking a SPRITE read its WxH). A width or
//   height of 0 or less, or a null pointer, draws nothing.
//   Colours count by their low 8 bits.
//   Corners of boxes and ends of runs are inclusive and may come in either
//   order.
//   Colour0::transparent leaves the frame buffer's byte where the block has
//   colour 0; Colour0::opaque stores every byte.
//
// Sprites.
//   put, put_transparent     the block with its top-left pixel at (x, y)
//   put_flipped              mirrored left to right, top to bottom or both
//   put_scaled               each pixel a factor x factor square (factor >= 1)
// Shapes.
//   plot, hrun, vrun         a pixel, a row run, a column run
//   outline_box, fill_box    a rectangle's border, a filled rectangle
// Text, in the 8 x 8 font that rasterlib::text draws.
//   write_text               the set pixels of each character in ink; with a
//                            paper colour, the other pixels of each 8 x 8
//                            cell in paper
// Lines and curves, on surfaces: the library's own walks (rasterlib::line,
// circle and ellipse) with 16-bit arguments that wrap as the library's do,
// but with every row a whole value, as on no 320 x 200 frame buffer.
//   draw_line, draw_circle, draw_ellipse
// Between frame buffers.
//   copy_rect                a rectangle from one frame buffer to a place in
//                            another (or the same one), clipped on both sides
// Palettes (768 bytes of levels 0-63, as everywhere in the library).
//   fade                     the palette at step k of n between two palettes
//   fade_to_black            the same towards all zeros
//   set_palette              all 256 DAC registers loaded at once, now: no
//                            wait for a retrace (rasterlib::pal_set waits)
//
// A fade over n frames, paced by the caller:
//   for (int k = 0; k <= n; ++k) {
//     rasterlib::game::fade(dark, bright, k, n, levels);
//     rasterlib::wait_retrace();
//     rasterlib::game::set_palette(levels);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

#include "rasterlib/clip.h"

namespace rasterlib {
class SPRITE;
}  // namespace rasterlib

namespace rasterlib::game {

enum class Colour0 { opaque, transparent };
enum class Flip { none, horizontal, vertical, both };

// Pixels to draw on: `height` rows of `width` colour indices, row r at
// pixels + r * pitch. A null pixels pointer, a width or height of 0 or less,
// or a pitch below the width, draws nothing.
struct Surface {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t pitch = 0;

  // The library's frame buffer as a surface.
  static constexpr Surface frame(std::uint8_t* fb) { return {fb, kWidth, kHeight, kWidth}; }
};

// ------------------------------------------------------------------ sprites

void put(int x, int y, int width, int height, const std::uint8_t* block, std::uint8_t* fb);
void put_transparent(int x, int y, int width, int height, const std::uint8_t* block,
                     std::uint8_t* fb);
// horizontal mirrors each row (the block's last column lands at x), vertical
// the order of rows (its last row lands at y), both does both.
void put_flipped(int x, int y, int width, int height, const std::uint8_t* block, Flip flip,
                 Colour0 zero, std::uint8_t* fb);
// Covers factor x width by factor x height pixels from (x, y); a factor below
// 1 draws nothing.
void put_scaled(int x, int y, int width, int height, const std::uint8_t* block, int factor,
                Colour0 zero, std::uint8_t* fb);

void put(int x, int y, const SPRITE& sprite, std::uint8_t* fb);
void put_transparent(int x, int y, const SPRITE& sprite, std::uint8_t* fb);
void put_flipped(int x, int y, const SPRITE& sprite, Flip flip, Colour0 zero, std::uint8_t* fb);
void put_scaled(int x, int y, const SPRITE& sprite, int factor, Colour0 zero, std::uint8_t* fb);

void put(int x, int y, int width, int height, const std::uint8_t* block, const Surface& to);
void put_transparent(int x, int y, int width, int height, const std::uint8_t* block,
                     const Surface& to);
void put_flipped(int x, int y, int width, int height, const std::uint8_t* block, Flip flip,
                 Colour0 zero, const Surface& to);
void put_scaled(int x, int y, int width, int height, const std::uint8_t* block, int factor,
                Colour0 zero, const Surface& to);

// ------------------------------------------------------------------- shapes

void plot(int x, int y, int colour, std::uint8_t* fb);
void hrun(int x1, int x2, int y, int colour, std::uint8_t* fb);
void vrun(int x, int y1, int y2, int colour, std::uint8_t* fb);
void outline_box(int x1, int y1, int x2, int y2, int colour, std::uint8_t* fb);
void fill_box(int x1, int y1, int x2, int y2, int colour, std::uint8_t* fb);

void plot(int x, int y, int colour, const Surface& to);
void hrun(int x1, int x2, int y, int colour, const Surface& to);
void vrun(int x, int y1, int y2, int colour, const Surface& to);
void outline_box(int x1, int y1, int x2, int y2, int colour, const Surface& to);
void fill_box(int x1, int y1, int x2, int y2, int colour, const Surface& to);
// The colour of pixel (x, y), 0-255; -1 outside the surface.
int pixel(int x, int y, const Surface& from);

// ----------------------------------------------------------- lines, curves

// The pixels of rasterlib::line, circle and ellipse for the same arguments,
// those inside the surface drawn: on a frame buffer, draw_line is
// rasterlib::line exactly, and the curves are rasterlib's wherever their
// rows lie in 0-255 (the library's dot selects a row by its low 8 bits).
void draw_line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, int colour,
               const Surface& to);
void draw_circle(std::int16_t xc, std::int16_t yc, std::int16_t r, int colour, const Surface& to);
void draw_ellipse(std::int16_t xc, std::int16_t yc, std::int16_t a, std::int16_t b, int colour,
                  const Surface& to);

// --------------------------------------------------------------------- text

// The string's first character's top-left pixel at (x, y), 8 pixels a
// character; every byte is a character, up to the terminating 0.
void write_text(int x, int y, int ink, const char* s, std::uint8_t* fb);
void write_text(int x, int y, int ink, int paper, const char* s, std::uint8_t* fb);
void write_text(int x, int y, int ink, const char* s, const Surface& to);
void write_text(int x, int y, int ink, int paper, const char* s, const Surface& to);

// ------------------------------------------------------- between frame buffers

// The width x height rectangle at (src_x, src_y) of src to (dst_x, dst_y) of
// dst. Only the pixels inside both frame buffers move. src and dst may be the
// same buffer, the rectangles overlapping: the result is as if the source
// rectangle had been read whole first.
void copy_rect(const std::uint8_t* src, int src_x, int src_y, int width, int height,
               std::uint8_t* dst, int dst_x, int dst_y, Colour0 zero = Colour0::opaque);
// The same between surfaces of any sizes. Surfaces with the same pixels
// pointer and pitch are one surface, whose rectangles may overlap.
void copy_rect(const Surface& src, int src_x, int src_y, int width, int height, const Surface& dst,
               int dst_x, int dst_y, Colour0 zero = Colour0::opaque);

// ----------------------------------------------------------------- palettes

// Writes into out (768 bytes) the palette at step `step` of `steps` on the
// way from `from` to `to`: each level from + (to - from) x step / steps,
// rounded to the nearest level. Step 0 gives from, step `steps` gives to;
// steps outside 0-steps are held to those ends, and steps of 0 or less give
// to. out may be from or to.
void fade(const std::uint8_t* from, const std::uint8_t* to, int step, int steps, std::uint8_t* out);
void fade_to_black(const std::uint8_t* from, int step, int steps, std::uint8_t* out);

// Loads all 256 DAC registers from levels (768 bytes) through the same path
// as pal_set, without waiting for a retrace. A null palette loads nothing.
void set_palette(const std::uint8_t* levels);

}  // namespace rasterlib::game
