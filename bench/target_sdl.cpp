// The workloads through SDL2: INDEX8 surfaces sharing one palette, no window
// and no video subsystem. Lines go through the software renderer on the
// frame surface; transparent puts are colour-key blits, run-length encoded
// when `rle` is set.
#include <SDL.h>

#include <cstring>
#include <stdexcept>

#include "target.h"

namespace bench {
namespace {

// Carries out the workloads on 8-bit surfaces that SDL allocates, whose rows may be padded, so
// pixels pass to and from the scene's packed arrays row by row. The constructor builds the
// surfaces, prepare() refills the ones that workloads draw into, run() performs one pass, and
// picture() packs the result into plain bytes. Fills and blits write the frame surface directly,
// while lines reach the same pixels through a renderer that queues its work, so it has to be
// flushed before they are read.
SDL_Surface* surface(int w, int h, const std::uint8_t* pixels, SDL_Palette* palette) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
  if (s == nullptr) throw std::runtime_error(SDL_GetError());
  // The surface takes its own reference to the palette; the destructor still has to release the
  // one from SDL_AllocPalette.
  SDL_SetSurfacePalette(s, palette);
  auto* base = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < h; ++y) {
    // The source steps by w and the surface by pitch: with w = 17 and a pitch of 20, row 2 goes
    // from offset 34 to 40. Without pixels the surface keeps the zeros SDL creates it with.
    if (pixels) std::memcpy(base + y * s->pitch, pixels + y * w, static_cast<std::size_t>(w));
  }
  return s;
}

// Drops the padding and returns w times h bytes. It counts one byte per pixel, so the surface must
// be an 8-bit one.
std::vector<std::uint8_t> rows_of(const SDL_Surface* s) {
  std::vector<std::uint8_t> out;
  const auto* base = static_cast<const std::uint8_t*>(s->pixels);
  for (int y = 0; y < s->h; ++y)
    out.insert(out.end(), base + y * s->pitch, base + y * s->pitch + s->w);
  return out;
}

class Sdl final : public Target {
 public:
  Sdl(const Scene& s, bool rle) : s_(s), rle_(rle) {
    // Distinct entries, so that a renderer colour maps back to exactly its index.
    palette_ = SDL_AllocPalette(base::kPaletteEntries);
    for (unsigned k = 0; k < base::kPaletteEntries; ++k) {
      // Red equals k, which alone keeps the entries distinct; k = 1 gives (1, 254, 91).
      colours_[k] = {static_cast<Uint8>(k), static_cast<Uint8>(255 - k),
                     static_cast<Uint8>(k ^ 0x5A), 255};
    }
    SDL_SetPaletteColors(palette_, colours_, 0, base::kPaletteEntries);
    frame_ = surface(kWidth, kHeight, nullptr, palette_);
    screen_ = surface(kWidth, kHeight, nullptr, palette_);
    opaque_ = surface(kBlockSide, kBlockSide, s.opaque_block.data(), palette_);
    scattered_ = surface(kBlockSide, kBlockSide, s.scattered_block.data(), palette_);
    shape_ = surface(kBlockSide, kBlockSide, s.shape_block.data(), palette_);
    grabbed_ = surface(kBlockSide, kBlockSide, nullptr, palette_);
    cel_ = surface(s.cel_width, s.cel_height, s.cel_pixels.data(), palette_);
    for (SDL_Surface* t : {scattered_, shape_}) {
      // Index 0 becomes transparent in these two. The opaque block gets no key, so its zeros are
      // copied like other pixels.
      SDL_SetColorKey(t, SDL_TRUE, 0);
      // This just sets a flag; SDL encodes the surface at its first blit. Encoded pixels can't be
      // read without locking the surface, and nothing here reads these two again.
      if (rle_) SDL_SetSurfaceRLE(t, 1);
    }
    // The renderer draws into frame_'s own pixels, so fills, blits and lines share one picture.
    renderer_ = SDL_CreateSoftwareRenderer(frame_);
    if (renderer_ == nullptr) throw std::runtime_error(SDL_GetError());
  }
  ~Sdl() override {
    // Goes before the surfaces, because it still refers to frame_.
    SDL_DestroyRenderer(renderer_);
    for (SDL_Surface* t : {frame_, screen_, opaque_, scattered_, shape_, grabbed_, cel_}) {
      SDL_FreeSurface(t);
    }
    SDL_FreePalette(palette_);
  }

  bool can(Work w) const override {
    // Run-length encoding touches just the two keyed blocks, so the other workloads would repeat
    // what the plain target does.
    if (rle_) return w == Work::put_transparent_scattered || w == Work::put_transparent_shape;
    switch (w) {
      case Work::put_inverted:
      case Work::circles:
      case Work::ellipses:
      case Work::pcx_runs:
      case Work::pcx_noise:
      case Work::pcx_mixed:
      case Work::rsd_load:
      case Work::rsd_save:
        // None of these has a case in run().
        return false;
      default:
        return true;
    }
  }

  // Resets what run() can change. The block surfaces and cel_ are only ever blit or save sources,
  // so they keep their pixels from the constructor.
  void prepare(Work) override {
    auto* f = static_cast<std::uint8_t*>(frame_->pixels);
    auto* sc = static_cast<std::uint8_t*>(screen_->pixels);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(f + y * frame_->pitch, s_.background.data() + y * kWidth, kWidth);
      std::memcpy(sc + y * screen_->pitch, s_.screen_picture.data() + y * kWidth, kWidth);
    }
    SDL_FillRect(grabbed_, nullptr, 0);
    loaded_.clear();
  }

  void run(Work w) override {
    // On an 8-bit surface SDL_FillRect takes the palette index itself, so no colour mapping is
    // involved.
    const Uint32 c = s_.fill_colour;
    switch (w) {
      case Work::fill_screen:
        SDL_FillRect(frame_, nullptr, c);
        break;
      case Work::clear_screen:
        SDL_FillRect(frame_, nullptr, 0);
        break;
      case Work::fill_16x16: {
        Uint32 k = 0;
        for (Point p : s_.small_fills) {
          SDL_Rect r{p.x, p.y, 16, 16};
          // The mask keeps the running count within a byte: rectangle 256 is colour 0 again.
          SDL_FillRect(frame_, &r, k++ & 255);
        }
        break;
      }
      case Work::hruns:
        for (int y = 0; y < kHeight; ++y) {
          SDL_Rect r{0, y, kWidth, 1};
          SDL_FillRect(frame_, &r, c);
        }
        break;
      case Work::vruns:
        for (int x = 0; x < kWidth; ++x) {
          SDL_Rect r{x, 0, 1, kHeight};
          SDL_FillRect(frame_, &r, c);
        }
        break;
      case Work::copy_to_screen:
        // Both surfaces share one palette, so the blit carries the indices over unchanged.
        SDL_BlitSurface(frame_, nullptr, screen_, nullptr);
        break;
      case Work::copy_from_screen:
        SDL_BlitSurface(screen_, nullptr, frame_, nullptr);
        break;
      case Work::put_opaque:
        put_all(opaque_);
        break;
      case Work::put_transparent_scattered:
        put_all(scattered_);
        break;
      case Work::put_transparent_shape:
        put_all(shape_);
        break;
      case Work::grab:
        for (Point p : s_.block_spots) {
          SDL_Rect r{p.x, p.y, kBlockSide, kBlockSide};
          SDL_BlitSurface(frame_, &r, grabbed_, nullptr);
        }
        break;
      case Work::lines:
        for (const Segment& l : s_.lines) {
          // The renderer takes RGB and not an index, hence the table. The mask keeps the lookup
          // within 0 to 255: 300 becomes 44.
          const SDL_Color& k = colours_[l.colour & 255];
          SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
          SDL_RenderDrawLine(renderer_, l.x1, l.y1, l.x2, l.y2);
        }
        // SDL may still hold the lines in its queue; without the flush they could be missing from
        // the frame, and their drawing could fall outside this pass.
        SDL_RenderFlush(renderer_);
        break;
      case Work::boxes:
        for (int i = 0; i < s_.box_count; ++i) {
          // With i = 3 on a 320 by 200 frame the sides are 314 and 194 long, the right one at
          // column 316 and the bottom one at row 196.
          const int w1 = kWidth - 2 * i, h1 = kHeight - 2 * i;
          const SDL_Rect sides[4] = {{i, i, w1, 1},
                                     {i, kHeight - 1 - i, w1, 1},
                                     {i, i, 1, h1},
                                     {kWidth - 1 - i, i, 1, h1}};
          SDL_FillRects(frame_, sides, 4, static_cast<Uint32>(i));
        }
        break;
      case Work::cel_load:
        keep(SDL_LoadBMP(s_.files.bmp.c_str()));
        break;
      case Work::cel_save:
        SDL_SaveBMP(cel_, s_.files.bmp_out.c_str());
        break;
      default:
        break;
    }
  }

  std::vector<std::uint8_t> one_shape(Work w, int i) override {
    // An empty result means that this target has no such figure.
    if (rle_ || w != Work::lines) return {};
    // The fill acts at once while lines are queued. That order holds because each use of the
    // renderer here ends in a flush, leaving nothing old to land on the cleared frame.
    SDL_FillRect(frame_, nullptr, 0);
    const Segment& l = s_.lines[static_cast<std::size_t>(i)];
    SDL_SetRenderDrawColor(renderer_, colours_[1].r, colours_[1].g, colours_[1].b, colours_[1].a);
    SDL_RenderDrawLine(renderer_, l.x1, l.y1, l.x2, l.y2);
    SDL_RenderFlush(renderer_);
    return rows_of(frame_);
  }

  std::vector<std::uint8_t> picture(Work w) const override {
    switch (w) {
      case Work::copy_to_screen:
        return rows_of(screen_);
      case Work::grab:
        return rows_of(grabbed_);
      case Work::cel_load:
        return loaded_;
      default:
        return rows_of(frame_);
    }
  }

 private:
  void put_all(SDL_Surface* block) {
    for (Point p : s_.block_spots) {
      // Built afresh for each spot, since SDL writes the clipped rectangle back into it.
      SDL_Rect r{p.x, p.y, kBlockSide, kBlockSide};
      SDL_BlitSurface(block, nullptr, frame_, &r);
    }
  }

  // Takes ownership of a loaded surface and frees it on each call, so loads can be repeated
  // without piling up. The pixels are copied just for the first load after prepare().
  void keep(SDL_Surface* t) {
    if (t == nullptr) throw std::runtime_error(SDL_GetError());
    if (loaded_.empty()) loaded_ = rows_of(t);
    SDL_FreeSurface(t);
  }

  // The scene must outlive the target, as run() and prepare() keep reading from it.
  const Scene& s_;
  bool rle_;
  SDL_Palette* palette_;
  SDL_Color colours_[base::kPaletteEntries];
  // Owned by this object and released in the destructor.
  SDL_Surface *frame_, *screen_, *opaque_, *scattered_, *shape_, *grabbed_, *cel_;
  SDL_Renderer* renderer_;
  std::vector<std::uint8_t> loaded_;
};

}  // namespace

// Throws std::runtime_error when SDL can't make a surface or the renderer.
std::unique_ptr<Target> make_sdl(const Scene& scene, bool rle) {
  return std::make_unique<Sdl>(scene, rle);
}

}  // namespace bench
