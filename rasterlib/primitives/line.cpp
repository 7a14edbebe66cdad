// Straight lines: the error-term walk over byte offsets.
//
// The start offset is formed once; after that each pixel costs only
// additions of the two step words and the distances, all 16-bit values that
// wrap as 16-bit values do. A line whose ends both lie in the frame buffer
// stays inside it and is walked without tests. Any other line also walks its
// column and row alongside the offset and stores only the pixels inside the
// frame buffer, stepping on as if nothing had been cut.
//
// Everything a walk needs is in its call's own variables, so lines may be
// drawn from several threads at once, each into its own frame buffer.
#include <cstddef>

#include "rasterlib/rasterlib.h"

namespace rasterlib {
namespace {

// The step words of one line, toward its far end.
struct Steps {
  std::int16_t row;     // +320 or -320
  std::int16_t column;  // +1 or -1
  std::int16_t y_dir;   // +1 or -1, the row step in rows
};

// Keeps the minor step of the walk inside the frame buffer a branch.
// Natively GCC keeps it one by itself. Clang, compiling for WebAssembly,
// takes the step by selection instead, which puts the error term's test on
// every pixel's chain: lines took twice their native time so, where the
// branch is one the processor foresees well. An empty statement of the
// assembler's cannot be moved into a selection, so the branch stays.
#if defined(__wasm__)
#define RASTERLIB_KEEP_BRANCH() __asm__ volatile("")
#else
#define RASTERLIB_KEEP_BRANCH() ((void)0)
#endif

constexpr std::int16_t wrap16(int v) {
  return static_cast<std::int16_t>(v);
}

constexpr bool inside(std::int16_t x, std::int16_t y) {
  return static_cast<std::uint16_t>(x) < kWidth && static_cast<std::uint16_t>(y) < kHeight;
}

// The current pixel of a line that leaves the frame buffer. Its offset is
// congruent to 320 y + x modulo 65536, so whenever (x, y) lies inside the
// frame buffer the offset is its byte.
struct Pen {
  std::uint16_t offset;
  std::int16_t x;
  std::int16_t y;
  Steps steps;

  void store(std::uint8_t* fb, std::uint8_t value) const {
    if (inside(x, y)) fb[offset] = value;
  }
  void step_column() {
    offset = static_cast<std::uint16_t>(offset + steps.column);
    x = wrap16(x + steps.column);
  }
  void step_row() {
    offset = static_cast<std::uint16_t>(offset + steps.row);
    y = wrap16(y + steps.y_dir);
  }
};

// One step along the major axis per pixel, one along the minor axis whenever
// the error term turns positive. The pixel count is |major| + 1 as a 16-bit
// count, so a distance that wrapped to -32768 still walks 32769 pixels.
void walk(Pen pen, std::int16_t adx, std::int16_t ady, std::uint8_t value, std::uint8_t* fb) {
  std::int16_t error = 0;
  if (adx > ady) {
    const int count = static_cast<std::uint16_t>(adx + 1);
    for (int i = 0; i < count; ++i) {
      pen.store(fb, value);
      pen.step_column();
      error = wrap16(error + ady);
      if (error > 0) {
        error = wrap16(error - adx);
        pen.step_row();
      }
    }
  } else {
    const int count = static_cast<std::uint16_t>(ady + 1);
    for (int i = 0; i < count; ++i) {
      pen.store(fb, value);
      pen.step_row();
      error = wrap16(error + adx);
      if (error > 0) {
        error = wrap16(error - ady);
        pen.step_column();
      }
    }
  }
}

// The same walk for a line whose ends both lie in the frame buffer. Then no
// value can wrap (distances below 320, offsets inside the 64,000 bytes), so
// it works in plain ints: each 16-bit wrap is an instruction of its own in
// WebAssembly, and the error term's chain of them made lines twice as slow
// there as natively. The pixels are the same.
void walk_inside(int offset, Steps steps, int adx, int ady, std::uint8_t value, std::uint8_t* fb) {
  // The offset is as wide as an address, so indexing takes it as it is; it
  // counts rather than points, since after the last pixel it may step off
  // the frame buffer.
  std::ptrdiff_t at = offset;
  const std::ptrdiff_t columns = steps.column;
  const std::ptrdiff_t rows = steps.row;
  int error = 0;
  if (adx > ady) {
    for (int n = adx; n >= 0; --n) {
      fb[at] = value;
      at += columns;
      error += ady;
      if (error > 0) {
        RASTERLIB_KEEP_BRANCH();
        error -= adx;
        at += rows;
      }
    }
  } else {
    for (int n = ady; n >= 0; --n) {
      fb[at] = value;
      at += rows;
      error += adx;
      if (error > 0) {
        RASTERLIB_KEEP_BRANCH();
        error -= ady;
        at += columns;
      }
    }
  }
}

}  // namespace

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
          std::uint8_t* fb) {
  const auto offset = static_cast<std::uint16_t>(kWidth * y1 + x1);

  Steps steps{kWidth, 1, 1};
  std::int16_t ady = wrap16(y2 - y1);
  if (ady < 0) {
    steps.row = -kWidth;
    steps.y_dir = -1;
    ady = wrap16(-ady);
  }
  std::int16_t adx = wrap16(x2 - x1);
  if (adx < 0) {
    steps.column = -1;
    adx = wrap16(-adx);
  }

  const auto value = static_cast<std::uint8_t>(colour);
  if (inside(x1, y1) && inside(x2, y2)) {
    walk_inside(offset, steps, adx, ady, value, fb);
  } else {
    walk(Pen{offset, x1, y1, steps}, adx, ady, value, fb);
  }
}

}  // namespace rasterlib
