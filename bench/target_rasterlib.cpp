// The workloads through rasterlib: the frame is off-screen memory, the screen
// is the emulated adapter's display memory. One target per lane width of the
// row kernels, each switching the library to its own before its workload.
#include <cstring>
#include <stdexcept>

#include "pc/machine.h"
#include "rasterlib/primitives/row_kernels.h"
#include "rasterlib/rasterlib.h"
#include "target.h"

namespace bench {
namespace {

// Carries out the benchmark's workloads as direct rasterlib calls on buffers held inside one
// object. The constructor loads the sprites that the save workloads write out, prepare() resets
// the buffers and the library's lane width, run() performs one pass of a workload, and picture()
// copies out the buffer that workload filled. run() restores nothing itself, so repeated passes
// draw over each other until the next prepare(). one_shape() stands apart: it wipes the frame and
// draws a single figure.
constexpr std::uint16_t kBlockWxH = kBlockSide << 8 | kBlockSide;

class Rasterlib final : public Target {
 public:
  Rasterlib(const Scene& s, int lane_bytes) : s_(s), lane_bytes_(lane_bytes) {
    // Both sides must fit in a byte, as the casts keep just the low eight bits: 320 would become
    // 64. The copy below takes its length from cel_pixels, so that must match width times height.
    if (!cel_.allocate(static_cast<std::uint8_t>(s.cel_width),
                       static_cast<std::uint8_t>(s.cel_height))) {
      throw std::runtime_error("no memory for a sprite");
    }
    std::memcpy(cel_.spr, s.cel_pixels.data(), s.cel_pixels.size());
    // These sprites are what rsd_save writes later, so the RSD file must exist before the target
    // is made.
    if (rasterlib::load_RSD(sprites_, kMaxSprites, s.files.rsd.c_str()) != s.rsd_count) {
      throw std::runtime_error("load_RSD failed");
    }
  }

  // A Work value without a case in run() would fall to its default and draw nothing, so a new
  // workload needs a case there.
  bool can(Work) const override { return true; }

  void prepare(Work w) override {
    // The lane width belongs to the library and not to this object, so another target may have
    // changed it since.
    if (!rasterlib::rows::force_lane_width(lane_bytes_)) {
      throw std::runtime_error("no row kernels of this lane width here");
    }
    std::memcpy(frame_, s_.background.data(), kFrameBytes);
    std::memcpy(screen(), s_.screen_picture.data(), kFrameBytes);
    std::memset(grabbed_, 0, sizeof grabbed_);
    // Empty again, so that the next cel_load keeps its picture.
    loaded_.clear();
    (void)w;
  }

  void run(Work w) override {
    using namespace rasterlib;
    const std::int16_t c = s_.fill_colour;
    switch (w) {
      case Work::fill_screen:
        fbox(0, 0, kWidth - 1, kHeight - 1, c, frame_);
        break;
      case Work::clear_screen:
        clear(frame_);
        break;
      case Work::fill_16x16: {
        std::int16_t k = 0;
        for (Point p : s_.small_fills) {
          // Corners are inclusive, hence 15: x = 100 covers columns 100 to 115. The colour counts
          // up from 0 and restarts on each pass.
          fbox(p.x, p.y, static_cast<std::int16_t>(p.x + 15), static_cast<std::int16_t>(p.y + 15),
               k++, frame_);
        }
        break;
      }
      case Work::hruns:
        for (std::int16_t y = 0; y < kHeight; ++y) hline(0, kWidth - 1, y, c, frame_);
        break;
      case Work::vruns:
        for (std::int16_t x = 0; x < kWidth; ++x) vline(x, 0, kHeight - 1, c, frame_);
        break;
      case Work::copy_to_screen:
        // The frame is the source here, so the result lands in display memory, where picture()
        // looks for it.
        blit_from(frame_);
        break;
      case Work::copy_from_screen:
        blit_to(frame_);
        break;
      case Work::put_opaque:
        // Width and height travel in one word, a byte each; a side of 16 would give 0x1010.
        for (Point p : s_.block_spots) put1(p.x, p.y, kBlockWxH, s_.opaque_block.data(), frame_);
        break;
      case Work::put_transparent_scattered:
        for (Point p : s_.block_spots) cel1(p.x, p.y, kBlockWxH, s_.scattered_block.data(), frame_);
        break;
      case Work::put_transparent_shape:
        for (Point p : s_.block_spots) cel1(p.x, p.y, kBlockWxH, s_.shape_block.data(), frame_);
        break;
      case Work::put_inverted:
        for (Point p : s_.block_spots) inv1(p.x, p.y, kBlockWxH, s_.opaque_block.data(), frame_);
        break;
      case Work::grab:
        // Each grab overwrites the one before, leaving the block of the last spot for picture().
        for (Point p : s_.block_spots) get1(p.x, p.y, kBlockWxH, grabbed_, frame_);
        break;
      case Work::lines:
        for (const Segment& l : s_.lines) line(l.x1, l.y1, l.x2, l.y2, l.colour, frame_);
        break;
      case Work::circles:
        for (std::int16_t r = 1; r <= s_.max_radius; ++r) {
          // The radius is passed again as the colour, so radius 5 is drawn in colour 5.
          circle(s_.centre.x, s_.centre.y, r, r, frame_);
        }
        break;
      case Work::ellipses: {
        std::int16_t k = 0;
        for (Axes e : s_.ellipse_axes) ellipse(s_.centre.x, s_.centre.y, e.a, e.b, k++, frame_);
        break;
      }
      case Work::boxes:
        for (std::int16_t i = 0; i < s_.box_count; ++i) {
          // Nested outlines, each one pixel further in: on a 320 by 200 frame, i = 3 runs from (3,
          // 3) to (316, 196) in colour 3.
          box(i, i, static_cast<std::int16_t>(kWidth - 1 - i),
              static_cast<std::int16_t>(kHeight - 1 - i), i, frame_);
        }
        break;
      case Work::cel_load: {
        // Releasing the block is part of every load, as the next load needs
        // an empty sprite.
        SPRITE sprite;
        if (!load_CEL(&sprite, s_.files.cel.c_str())) throw std::runtime_error("load_CEL failed");
        // The first load after prepare() pays for this copy, later ones skip it. It reads as many
        // bytes as the scene's cel has, so the file must hold a cel of that size.
        if (loaded_.empty()) loaded_.assign(sprite.spr, sprite.spr + s_.cel_pixels.size());
        break;
      }
      case Work::cel_save:
        save_CEL(&cel_, s_.files.cel_out.c_str());
        break;
      case Work::pcx_runs:
      case Work::pcx_noise:
      case Work::pcx_mixed:
        PCX(pcx_path(s_, w).c_str(), frame_, palette_);
        break;
      case Work::rsd_load: {
        // Local, so each load starts with empty sprites and sprites_ stays intact for rsd_save.
        SPRITE sprites[kMaxSprites];
        if (load_RSD(sprites, kMaxSprites, s_.files.rsd.c_str()) != s_.rsd_count) {
          throw std::runtime_error("load_RSD failed");
        }
        break;
      }
      case Work::rsd_save:
        save_RSD(sprites_, static_cast<std::int16_t>(s_.rsd_count), s_.files.rsd_out.c_str());
        break;
      default:
        break;
    }
  }

  // Draws figure i in colour 1 on a frame of zeros, so the nonzero bytes are the figure. Circle
  // index 0 means radius 1, and a workload other than lines or circles is taken as ellipses. The
  // frame's former contents are lost, so call prepare() before the next run().
  std::vector<std::uint8_t> one_shape(Work w, int i) override {
    using namespace rasterlib;
    rows::force_lane_width(lane_bytes_);
    std::memset(frame_, 0, kFrameBytes);
    const Point o = s_.centre;
    if (w == Work::lines) {
      const Segment& l = s_.lines[static_cast<std::size_t>(i)];
      line(l.x1, l.y1, l.x2, l.y2, 1, frame_);
    } else if (w == Work::circles) {
      circle(o.x, o.y, static_cast<std::int16_t>(i + 1), 1, frame_);
    } else {
      const Axes e = s_.ellipse_axes[static_cast<std::size_t>(i)];
      ellipse(o.x, o.y, e.a, e.b, 1, frame_);
    }
    return {frame_, frame_ + kFrameBytes};
  }

  std::vector<std::uint8_t> picture(Work w) const override {
    if (w == Work::copy_to_screen) return {screen(), screen() + kFrameBytes};
    if (w == Work::grab) return {grabbed_, grabbed_ + kBlockBytes};
    if (w == Work::cel_load) return loaded_;
    // Workloads that leave the frame alone, such as cel_save, give back the background from
    // prepare().
    return {frame_, frame_ + kFrameBytes};
  }

 private:
  static std::uint8_t* screen() { return pc::machine().screen(); }

  // Held by reference, so the scene must outlive the target.
  const Scene& s_;
  int lane_bytes_;
  static constexpr std::int16_t kMaxSprites = 64;
  rasterlib::SPRITE cel_;
  rasterlib::SPRITE sprites_[kMaxSprites];
  std::uint8_t palette_[base::kPaletteBytes];
  std::vector<std::uint8_t> loaded_;
  // Aligned for lanes of up to 64 bytes. The alignment carries over to the whole class, and
  // make_unique honours it from C++17 on.
  alignas(64) std::uint8_t frame_[kFrameBytes];
  alignas(64) std::uint8_t grabbed_[kBlockBytes];
};

}  // namespace

// An unsupported lane width goes unnoticed here, as the constructor just stores it; prepare() is
// what throws.
std::unique_ptr<Target> make_rasterlib(const Scene& scene, int lane_bytes) {
  return std::make_unique<Rasterlib>(scene, lane_bytes);
}

}  // namespace bench
