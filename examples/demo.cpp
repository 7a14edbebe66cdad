// rasterdemo: the library at work. It draws a landscape of runs, lines,
// boxes, circles and ellipses into an off-screen frame buffer, moves three sprites over it with
// colour 0 transparent, and fades the palette in and out with one pal_set per
// frame. Headless it finishes at once; in a window (--window, or
// PCEMU_DISPLAY=window) it runs at the monitor's 70 frames a second. It leaves
// a screenshot of the scene at full brightness.
//
// Then, when there can be input (a window, or an input script in
// PCEMU_INPUT), a small game: the ball moves with the arrow keys while they
// are held, each gem it touches scores a point and jumps elsewhere, and
// Escape ends it. The keys are read as games read them, from port 60h in a
// keyboard handler of the program's own that keeps a table of the keys held
// down; the score is drawn with the BIOS font, and the loop keeps pace with
// the retrace. Each point chimes on the PC speaker, and a tune ends the game
// (unless the window was closed).
//
//   rasterdemo [--window] [--screenshot FILE]      FILE is rasterdemo.png unless given
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/quote.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
#include "rasterlib/rasterlib.h"

using namespace rasterlib;

namespace {

// Palette layout.
constexpr int kSky = 1;        // 64 shades, top to horizon
constexpr int kGround = 65;    // 32 shades, horizon to bottom
constexpr int kBright = 100;   // 16 bright colours
constexpr int kBall = 128;     // 16 shades, dark rim to highlight
constexpr int kGem = 144;      // 16 shades
constexpr int kRing = 160;     // 16 shades
constexpr int kHorizon = 140;  // first ground row

constexpr int kFadeFrames = 32;
constexpr int kHoldFrames = 160;
constexpr int kShotFrame = kFadeFrames + kHoldFrames / 2;

using Palette = std::array<std::uint8_t, base::kPaletteBytes>;
using Frame = std::vector<std::uint8_t>;

void set(Palette& p, int k, int r, int g, int b) {
  p[3 * k] = static_cast<std::uint8_t>(r);
  p[3 * k + 1] = static_cast<std::uint8_t>(g);
  p[3 * k + 2] = static_cast<std::uint8_t>(b);
}

Palette make_palette() {
  Palette p{};
  for (int i = 0; i < 64; ++i) set(p, kSky + i, 4 + i / 3, 10 + i * 2 / 3, 30 + i / 2);
  for (int i = 0; i < 32; ++i) set(p, kGround + i, 10 + i / 2, 30 - i / 2, 6 + i / 4);
  const int bright[16][3] = {{63, 16, 16}, {63, 40, 0},  {63, 63, 10}, {20, 63, 20},
                             {0, 50, 63},  {20, 20, 63}, {50, 10, 63}, {63, 20, 50},
                             {63, 63, 63}, {40, 40, 40}, {24, 24, 24}, {40, 20, 8},
                             {55, 30, 15}, {10, 30, 10}, {60, 50, 30}, {8, 8, 16}};
  for (int i = 0; i < 16; ++i) set(p, kBright + i, bright[i][0], bright[i][1], bright[i][2]);
  for (int i = 0; i < 16; ++i) {
    set(p, kBall + i, 20 + i * 43 / 15, 4 + i * 3, 2 + i);
    set(p, kGem + i, i * 2, 20 + i * 43 / 15, 25 + i * 38 / 15);
    set(p, kRing + i, 30 + i * 2, 10 + i * 3, 40 + i * 23 / 15);
  }
  return p;
}

int isqrt(int n) {
  int r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// A filled disc that looks round on the monitor: the screen's pixels are 1.2
// times as tall as wide, so it is 5/6 as many rows tall as columns wide.
void disc(int cx, int cy, int radius, int colour, std::uint8_t* fb) {
  const int rows = radius * 5 / 6;
  for (int dy = -rows; dy <= rows; ++dy) {
    int half = isqrt(radius * radius - dy * dy * 36 / 25);
    hline(static_cast<std::int16_t>(cx - half), static_cast<std::int16_t>(cx + half),
          static_cast<std::int16_t>(cy + dy), static_cast<std::int16_t>(colour), fb);
  }
}

std::int16_t w16(int v) {
  return static_cast<std::int16_t>(v);
}

void house(int x, int width, int height, int wall, std::uint8_t* fb) {
  const int top = kHorizon + 12 - height, bottom = kHorizon + 11;
  filled_box(w16(x + width - 1), w16(bottom), w16(x), w16(top), w16(wall), fb);
  box(w16(x), w16(top), w16(x + width - 1), w16(bottom), kBright + 15, fb);
  // The roof: runs that shorten by two each row up, edged by two lines.
  const int eaves = x - 2, ridge = x + width / 2, rise = width / 4 + 1;
  for (int i = 0; i <= width / 2 + 2; ++i) {
    hline(w16(eaves + i), w16(x + width + 1 - i), w16(top - 1 - i / 2), kBright, fb);
  }
  line(w16(eaves), w16(top - 1), w16(ridge), w16(top - 1 - rise), kBright + 7, fb);
  line(w16(ridge), w16(top - 1 - rise), w16(x + width + 1), w16(top - 1), kBright + 7, fb);
  for (int wx = x + 4; wx + 6 < x + width; wx += 10) {
    fbox(w16(wx), w16(top + 6), w16(wx + 5), w16(top + 11), kBright + 2, fb);
  }
}

Frame draw_scene() {
  Frame fb(rasterlib::kFrameBytes, 0);
  std::uint8_t* f = fb.data();
  for (int y = 0; y < kHorizon; ++y) hline(0, 319, w16(y), w16(kSky + y * 63 / 139), f);
  for (int y = kHorizon; y < rasterlib::kHeight; ++y) {
    hline(0, 319, w16(y), w16(kGround + (y - kHorizon) * 31 / 59), f);
  }
  // The sun: a disc, and rings round it. circle() is round in pixels, so on
  // the monitor it looks 1.2 times as tall as wide; the ellipses with 5/6 as
  // many rows as columns look round.
  disc(262, 38, 22, kBright + 2, f);
  disc(262, 38, 15, kBright + 14, f);
  for (int r = 26; r <= 34; r += 4) ellipse(262, 38, w16(r), w16(r * 5 / 6), kBright + 2, f);
  circle(40, 34, 14, kBright + 8, f);
  // Mountains, one column at a time, with a ridge of lines.
  auto peak = [](int x) {
    return kHorizon - 1 -
           std::max({0, 60 - std::abs(x - 70), 45 - std::abs(x - 170) / 2, 30 - std::abs(x - 290)});
  };
  for (int x = 0; x < rasterlib::kWidth; ++x) {
    vline(w16(x), w16(peak(x)), kHorizon - 1, w16(kBright + 9 + (x / 7) % 2), f);
  }
  for (int x = 0; x < 319; x += 8) {
    line(w16(x), w16(peak(x)), w16(x + 8), w16(peak(std::min(x + 8, 319))), kBright + 8, f);
  }
  house(30, 44, 30, kBright + 12, f);
  house(100, 30, 22, kBright + 11, f);
  house(214, 56, 36, kBright + 7, f);
  // A fence of dots, a road with dashes, a pond of ellipses.
  for (int x = 0; x < rasterlib::kWidth; x += 4) {
    for (int y = kHorizon + 16; y < kHorizon + 24; ++y) dot(w16(x), w16(y), kBright + 14, f);
  }
  filled_box(0, kHorizon + 30, 319, kHorizon + 40, kBright + 10, f);
  for (int x = 4; x < rasterlib::kWidth; x += 24)
    line(w16(x), kHorizon + 35, w16(x + 11), kHorizon + 35, kBright + 2, f);
  for (int a = 4; a <= 40; a += 4)
    ellipse(160, 188, w16(a), w16(a / 5 + 1), w16(kBright + 4 + (a / 4) % 2), f);
  box(319, 199, 0, 0, kBright + 8, f);
  return fb;
}

// Sprites: each pixel from its distance to the centre; 0 outside the shape.
SPRITE make_sprite(int size, int first, int (*shade)(int dx, int dy, int r)) {
  SPRITE s;
  if (!s.allocate(static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size))) return s;
  const int r = size / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int v = shade(x - r, y - r, r);
      s.spr[y * size + x] = static_cast<std::uint8_t>(v < 0 ? 0 : first + v);
    }
  }
  return s;
}

int ball_shade(int dx, int dy, int r) {
  int d2 = dx * dx + dy * dy;
  if (d2 > r * r) return -1;
  // Lit from the upper left.
  int lx = dx + r / 3, ly = dy + r / 3;
  return std::max(0, 15 - (lx * lx + ly * ly) * 15 / (r * r * 2));
}

int gem_shade(int dx, int dy, int r) {
  int d = std::abs(dx) + std::abs(dy);
  return d > r ? -1 : 15 - d * 15 / (r + 1);
}

int ring_shade(int dx, int dy, int r) {
  int d = isqrt(dx * dx + dy * dy);
  return d > r || d < r / 2 ? -1 : (d * 15 / r + (dx > 0)) % 16;
}

struct Mover {
  SPRITE sprite;
  int x, y, vx, vy;
  void step() {
    const int w = sprite.get_width(), h = sprite.get_height();
    x += vx;
    y += vy;
    if (x < 0 || x + w > rasterlib::kWidth) vx = -vx, x += 2 * vx;
    if (y < 0 || y + h > rasterlib::kHeight) vy = -vy, y += 2 * vy;
  }
};

Palette faded(const Palette& full, int step, int steps) {
  Palette p;
  for (std::size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<std::uint8_t>(full[i] * step / steps);
  return p;
}

// Which keys are down, kept by the program's own IRQ 1 handler from the
// scan codes at port 60h, as games kept it; the BIOS is still passed every
// key, so its buffer fills as usual.
class HeldKeys {
 public:
  HeldKeys() = default;
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;
  // The handler goes with the table, also when the run ends in the game.
  ~HeldKeys() { remove(); }

  void install() {
    pc::machine().set_keyboard_handler([this] {
      const std::uint8_t code = pc::machine().in(pc::kPortKeyboardData);
      if (code == pc::kScanPrefixExtended) {
        extended_ = true;
      } else {
        down_[(code & 0x7F) | (extended_ ? 0x80 : 0)] = !(code & pc::kScanBreakBit);
        extended_ = false;
      }
      pc::machine().keyboard_bios().irq1();
    });
  }
  void remove() { pc::machine().set_keyboard_handler(nullptr); }
  // A key by its make code; the grey keys (E0h first) with 80h added.
  bool down(int code) const { return down_[code]; }

 private:
  std::array<bool, 256> down_{};
  bool extended_ = false;
};

// Scan codes of the keys the game uses: the grey arrows, and Escape.
constexpr int kKeyUp = 0x80 | 0x48, kKeyDown = 0x80 | 0x50, kKeyLeft = 0x80 | 0x4B,
              kKeyRight = 0x80 | 0x4D, kKeyEsc = 0x01;  // Escape as the BIOS gives its scan code

// A point's chime, and the tune at the end: C, E, G, C.
constexpr unsigned kChimeHz = 1320;
constexpr int kChimeFrames = 5;
constexpr Note kEndTune[] = {{523, 110}, {659, 110}, {784, 110}, {1047, 300}};

// The game, until Escape: the ball (movers[0]) is steered, the gem
// (movers[1]) is to be caught.
void play(const Frame& scene, const Palette& full, Frame& work, Mover& ball, Mover& gem) {
  pal_set(full.data());
  HeldKeys keys;
  keys.install();
  int score = 0, chime_frames = 0;
  unsigned seed = 12345;
  ball.x = 40;
  ball.y = 100;
  gem.x = 200;
  gem.y = 60;
  for (;;) {
    const int speed = 3;
    if (keys.down(kKeyLeft)) ball.x = std::max(0, ball.x - speed);
    if (keys.down(kKeyRight)) ball.x = std::min(320 - ball.sprite.get_width(), ball.x + speed);
    if (keys.down(kKeyUp)) ball.y = std::max(10, ball.y - speed);
    if (keys.down(kKeyDown)) ball.y = std::min(200 - ball.sprite.get_height(), ball.y + speed);
    // Escape through the BIOS, which keeps a key that was pressed and let go
    // within one frame.
    pc::Registers check;
    check.ax = 0x1100;
    pc::machine().int16(check);
    if (!check.zf) {
      pc::Registers read;
      read.ax = 0x1000;
      pc::machine().int16(read);
      if ((read.ax >> 8) == kKeyEsc) break;
    }
    const bool touching = std::abs(ball.x - gem.x) < 16 && std::abs(ball.y - gem.y) < 16;
    if (chime_frames > 0 && --chime_frames == 0) nosound();
    if (touching) {
      ++score;
      sound(kChimeHz);
      chime_frames = kChimeFrames;
      seed = seed * 1103515245u + 12345u;
      gem.x = 10 + static_cast<int>(seed >> 8) % 290;
      gem.y = 20 + static_cast<int>(seed >> 20) % 160;
    }
    std::memcpy(work.data(), scene.data(), work.size());
    gem.sprite.cel_put_sprite(w16(gem.x), w16(gem.y), work.data());
    ball.sprite.cel_put_sprite(w16(ball.x), w16(ball.y), work.data());
    fbox(0, 0, 319, 9, kBright + 15, work.data());
    const std::string line = "SCORE " + std::to_string(score) + "   arrows move, Esc ends";
    text(1, 1, kBright + 8, line.c_str(), work.data());
    // Wait for the retrace, then show the frame: once a frame, 70 a second.
    wait_retrace();
    blit_from(work.data());
  }
  nosound();
  if (!pc::quit_requested()) tune(kEndTune);
  keys.remove();
}

int usage(std::FILE* to) {
  std::fprintf(to, "usage: rasterdemo [--window] [--screenshot FILE]\n");
  return to == stdout ? 0 : 2;
}

int run_demo(int argc, char** argv) {
  bool window = false;
  std::string shot = "rasterdemo.png";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      window = true;
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      shot = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      return usage(stdout);
    } else {
      return usage(stderr);
    }
  }
  std::string why;
  if (window && !pc::open_window({}, &why)) {
    std::fprintf(stderr, "rasterdemo: no window (%s); running headless\n", why.c_str());
  }

  const Palette full = make_palette();
  const Frame scene = draw_scene();
  Frame work(rasterlib::kFrameBytes);
  Mover movers[] = {
      {make_sprite(21, kBall, ball_shade), 20, 30, 3, 2},
      {make_sprite(17, kGem, gem_shade), 200, 120, -2, 3},
      {make_sprite(25, kRing, ring_shade), 140, 60, 4, -1},
  };

  on();
  pal_set(faded(full, 0, kFadeFrames).data());
  bool saved = false;
  const int frames = 2 * kFadeFrames + kHoldFrames;
  for (int f = 0; f < frames; ++f) {
    std::memcpy(work.data(), scene.data(), work.size());
    for (Mover& m : movers) {
      m.step();
      m.sprite.cel_put_sprite(static_cast<std::int16_t>(m.x), static_cast<std::int16_t>(m.y),
                              work.data());
    }
    blit_from(work.data());
    int brightness = std::min({f, frames - 1 - f, kFadeFrames});
    pal_set(faded(full, brightness, kFadeFrames).data());
    if (f == kShotFrame) saved = pc::save_screenshot(shot.c_str());
  }
  if (pc::machine().input_can_arrive()) play(scene, full, work, movers[0], movers[1]);
  off();
  if (!saved) {
    std::fprintf(stderr, "rasterdemo: could not write %s\n", base::quote(shot).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return pc::run_program([&] { return run_demo(argc, argv); });
}
