// The five rectangle transfers by name, and the pixel model that every test
// of them holds them to.
#pragma once

#include "rasterlib/clip.h"

namespace testsupport {

enum class Transfer { put1, cel1, inv1, get1, putblit };
constexpr Transfer kTransfers[] = {Transfer::put1, Transfer::cel1, Transfer::inv1, Transfer::get1,
                                   Transfer::putblit};

inline const char* name(Transfer t) {
  switch (t) {
    case Transfer::put1:
      return "put1";
    case Transfer::cel1:
      return "cel1";
    case Transfer::inv1:
      return "inv1";
    case Transfer::get1:
      return "get1";
    case Transfer::putblit:
      return "putblit";
  }
  return "?";
}

// The pixel model: block pixel (i, j) of a w by h block meets frame pixel
// (x + i, row + j) wherever that lies inside the frame; f(block index, frame
// index) for each. `row` is already the low byte of the y the routine takes.
template <typename F>
void for_each_landing(int x, int row, int w, int h, F f) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int fx = x + i, fy = row + j;
      if (fx >= 0 && fx < rasterlib::kWidth && fy < rasterlib::kHeight) {
        f(j * w + i, fy * rasterlib::kWidth + fx);
      }
    }
  }
}

}  // namespace testsupport
