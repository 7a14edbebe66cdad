// The workloads through Allegro 4: 8-bit memory bitmaps, no graphics driver.
// Puts with colour 0 transparent are its masked sprite draw, or with
// `rle` set its run-length-encoded sprites.
#include <allegro.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "target.h"

namespace bench {
namespace {

// Sets up the library once per process, however many targets are made. The flag is set last, so a
// start that threw is tried again by the next target.
void start_allegro() {
  static bool started = false;
  if (started) return;
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
    throw std::runtime_error("Allegro did not start");
  }
  set_color_depth(8);
  // Without conversion the loaders keep a picture's 8-bit colour indexes, which the comparison of
  // pictures relies on.
  set_color_conversion(COLORCONV_NONE);
  started = true;
}

// With null pixels the contents are left undefined, so such a bitmap must be filled before it is
// read. The caller owns the result.
BITMAP* bitmap(int w, int h, const std::uint8_t* pixels) {
  BITMAP* b = create_bitmap_ex(8, w, h);
  if (b == nullptr) throw std::runtime_error("Allegro bitmap");
  for (int y = 0; y < h; ++y) {
    if (pixels) std::memcpy(b->line[y], pixels + y * w, static_cast<std::size_t>(w));
  }
  return b;
}

// Goes through the row pointers, so the result has no gaps however the bitmap lays out its rows.
std::vector<std::uint8_t> rows_of(const BITMAP* b) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < b->h; ++y) out.insert(out.end(), b->line[y], b->line[y] + b->w);
  return out;
}

// Pixel blocks are copied into bitmaps once, while positions, shapes and paths are read from the
// scene during each run. Call prepare before run, and picture after it.
class Allegro final : public Target {
 public:
  Allegro(const Scene& s, bool rle) : s_(s), rle_(rle) {
    // Must come before the first bitmap, as Allegro has to be installed before its bitmaps are
    // made.
    start_allegro();
    frame_ = bitmap(kWidth, kHeight, nullptr);
    screen_ = bitmap(kWidth, kHeight, nullptr);
    opaque_ = bitmap(kBlockSide, kBlockSide, s.opaque_block.data());
    scattered_ = bitmap(kBlockSide, kBlockSide, s.scattered_block.data());
    shape_ = bitmap(kBlockSide, kBlockSide, s.shape_block.data());
    grabbed_ = bitmap(kBlockSide, kBlockSide, nullptr);
    cel_ = bitmap(s.cel_width, s.cel_height, s.cel_pixels.data());
    // These are separate encoded copies in which runs of colour 0 are stored as skips, so the
    // bitmaps are still needed for the masked draw.
    scattered_rle_ = get_rle_sprite(scattered_);
    shape_rle_ = get_rle_sprite(shape_);
    for (unsigned k = 0; k < base::kPaletteEntries; ++k) {
      // Allegro's palette levels also run from 0 to 63, so they are taken over without a shift.
      palette_[k].r = s.palette[3 * k];
      palette_[k].g = s.palette[3 * k + 1];
      palette_[k].b = s.palette[3 * k + 2];
    }
  }
  ~Allegro() override {
    destroy_rle_sprite(scattered_rle_);
    destroy_rle_sprite(shape_rle_);
    for (BITMAP* b : {frame_, screen_, opaque_, scattered_, shape_, grabbed_, cel_})
      destroy_bitmap(b);
  }

  // The encoded sprites concern only the two transparent puts. For a workload refused in the
  // switch, run does nothing and picture would return the untouched frame.
  bool can(Work w) const override {
    if (rle_) return w == Work::put_transparent_scattered || w == Work::put_transparent_shape;
    switch (w) {
      case Work::put_inverted:
      case Work::rsd_load:
      case Work::rsd_save:
        return false;
      default:
        return true;
    }
  }

  void prepare(Work) override {
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(frame_->line[y], s_.background.data() + y * kWidth, kWidth);
      std::memcpy(screen_->line[y], s_.screen_picture.data() + y * kWidth, kWidth);
    }
    clear_bitmap(grabbed_);
    // Empties the picture of an earlier load; otherwise keep would hold on to it and picture would
    // return the wrong file's pixels.
    loaded_.clear();
  }

  void run(Work w) override {
    const int c = s_.fill_colour;
    switch (w) {
      case Work::fill_screen:
        clear_to_color(frame_, c);
        break;
      case Work::clear_screen:
        clear_bitmap(frame_);
        break;
      case Work::fill_16x16: {
        int k = 0;
        // Both corners are included, so + 15 makes 16 pixels. Colours count up and wrap: the 257th
        // fill has colour 0 again.
        for (Point p : s_.small_fills) rectfill(frame_, p.x, p.y, p.x + 15, p.y + 15, k++ & 255);
        break;
      }
      case Work::hruns:
        for (int y = 0; y < kHeight; ++y) hline(frame_, 0, y, kWidth - 1, c);
        break;
      case Work::vruns:
        for (int x = 0; x < kWidth; ++x) vline(frame_, x, 0, kHeight - 1, c);
        break;
      case Work::copy_to_screen:
        // blit takes the source first, then the destination.
        blit(frame_, screen_, 0, 0, 0, 0, kWidth, kHeight);
        break;
      case Work::copy_from_screen:
        blit(screen_, frame_, 0, 0, 0, 0, kWidth, kHeight);
        break;
      case Work::put_opaque:
        for (Point p : s_.block_spots)
          blit(opaque_, frame_, 0, 0, p.x, p.y, kBlockSide, kBlockSide);
        break;
      case Work::put_transparent_scattered:
        sprites(scattered_, scattered_rle_);
        break;
      case Work::put_transparent_shape:
        sprites(shape_, shape_rle_);
        break;
      case Work::grab:
        // Each grab overwrites the one before, so the block at the last spot is what picture
        // returns.
        for (Point p : s_.block_spots)
          blit(frame_, grabbed_, p.x, p.y, 0, 0, kBlockSide, kBlockSide);
        break;
      case Work::lines:
        for (const Segment& l : s_.lines) line(frame_, l.x1, l.y1, l.x2, l.y2, l.colour & 255);
        break;
      case Work::circles:
        // The radius doubles as the colour, so a wrong circle shows up in the checksum by its own
        // value.
        for (int r = 1; r <= s_.max_radius; ++r) circle(frame_, s_.centre.x, s_.centre.y, r, r);
        break;
      case Work::ellipses: {
        int k = 0;
        for (Axes e : s_.ellipse_axes)
          ellipse(frame_, s_.centre.x, s_.centre.y, e.a, e.b, k++ & 255);
        break;
      }
      case Work::boxes:
        // Box i is drawn in colour i. The last, i = 99, runs from (99, 99) to (220, 100), two rows
        // high.
        for (int i = 0; i < s_.box_count; ++i)
          rect(frame_, i, i, kWidth - 1 - i, kHeight - 1 - i, i);
        break;
      case Work::pcx_runs:
      case Work::pcx_noise:
      case Work::pcx_mixed:
        keep(load_pcx(pcx_path(s_, w).c_str(), pal_));
        break;
      case Work::cel_load:
        // Loads the BMP, which holds the same pixels as the CEL file; the loader returns its
        // bottom-up rows the right way up.
        keep(load_bmp(s_.files.bmp.c_str(), pal_));
        break;
      case Work::cel_save:
        save_bmp(s_.files.bmp_out.c_str(), cel_, palette_);
        break;
      default:
        break;
    }
  }

  // Overwrites the frame, so prepare must be called again before a workload that depends on the
  // starting picture. Any workload but lines and circles is taken as ellipses, and i must be
  // within the scene's list.
  std::vector<std::uint8_t> one_shape(Work w, int i) override {
    if (rle_) return {};
    clear_bitmap(frame_);
    const Point o = s_.centre;
    if (w == Work::lines) {
      const Segment& l = s_.lines[static_cast<std::size_t>(i)];
      line(frame_, l.x1, l.y1, l.x2, l.y2, 1);
    } else if (w == Work::circles) {
      // Radii start at 1, so circle 0 has radius 1, as in the circles workload.
      circle(frame_, o.x, o.y, i + 1, 1);
    } else {
      const Axes e = s_.ellipse_axes[static_cast<std::size_t>(i)];
      ellipse(frame_, o.x, o.y, e.a, e.b, 1);
    }
    return rows_of(frame_);
  }

  // A loaded picture comes from the copy made by keep and is empty until a load has run. Saving
  // leaves the frame as it was.
  std::vector<std::uint8_t> picture(Work w) const override {
    switch (w) {
      case Work::copy_to_screen:
        return rows_of(screen_);
      case Work::grab:
        return rows_of(grabbed_);
      case Work::pcx_runs:
      case Work::pcx_noise:
      case Work::pcx_mixed:
      case Work::cel_load:
        return loaded_;
      default:
        return rows_of(frame_);
    }
  }

 private:
  void sprites(BITMAP* masked, RLE_SPRITE* rle) {
    if (rle_) {
      for (Point p : s_.block_spots) draw_rle_sprite(frame_, rle, p.x, p.y);
    } else {
      for (Point p : s_.block_spots) draw_sprite(frame_, masked, p.x, p.y);
    }
  }

  // A loader's picture is read back once for the check, then released:
  // making and freeing the bitmap is part of every load.
  void keep(BITMAP* b) {
    // Thrown before anything is read, so a missing file ends the run instead of being timed as a
    // fast load.
    if (b == nullptr) throw std::runtime_error("Allegro could not load a picture");
    if (loaded_.empty()) loaded_ = rows_of(b);
    destroy_bitmap(b);
  }

  // Held by reference: the scene must outlive this object.
  const Scene& s_;
  bool rle_;
  BITMAP *frame_, *screen_, *opaque_, *scattered_, *shape_, *grabbed_, *cel_;
  RLE_SPRITE *scattered_rle_, *shape_rle_;
  // palette_ is filled once and written by the save; pal_ only receives what the loaders read, so
  // a load cannot change what is saved.
  PALETTE palette_;
  PALETTE pal_;
  std::vector<std::uint8_t> loaded_;
};

}  // namespace

std::unique_ptr<Target> make_allegro(const Scene& scene, bool rle) {
  return std::make_unique<Allegro>(scene, rle);
}

}  // namespace bench
