// One library under test, seen through the workloads of the scene. Each
// library keeps its own frame, screen and pixel blocks in its own form and
// runs a whole workload per call, so that a benchmark times only the
// library's calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene.h"

namespace bench {

class Target {
 public:
  virtual ~Target() = default;
  // Whether the library has an equivalent of the workload.
  virtual bool can(Work w) const = 0;
  // Puts the starting pictures in place; not timed.
  virtual void prepare(Work w) = 0;
  // The workload itself, once.
  virtual void run(Work w) = 0;
  // The picture the workload produced, as plain rows without gaps: the frame,
  // the screen, the grabbed block or the loaded picture.
  virtual std::vector<std::uint8_t> picture(Work w) const = 0;
  // Shape i of a shape workload (lines, circles, ellipses) alone, in colour 1
  // on a frame of 0s; empty when the library has no such shape.
  virtual std::vector<std::uint8_t> one_shape(Work w, int i) = 0;
};

// rasterlib with the row kernels of lane_bytes (16 or 32) forced.
std::unique_ptr<Target> make_rasterlib(const Scene& scene, int lane_bytes);
// With `rle`, only the transparent puts, through the peer's run-length-encoded sprites.
std::unique_ptr<Target> make_allegro(const Scene& scene, bool rle);
std::unique_ptr<Target> make_sdl(const Scene& scene, bool rle);
std::unique_ptr<Target> make_limit(const Scene& scene);

}  // namespace bench
