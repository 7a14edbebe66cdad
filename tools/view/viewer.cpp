// Loading the file, and each frame of the viewer.
#include "tools/view/viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "base/bounded_read.h"
#include "base/default_palette.h"
#include "base/quote.h"
#include "formats/kind.h"
#include "formats/load.h"
#include "formats/rsd.h"
#include "pc/bios_call.h"
#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/video_bios.h"

namespace rasterview {
namespace {

constexpr int kScreenW = 320, kScreenH = 200, kBarH = 8;
constexpr int kZoom = 4;
// Sixteen cells of 12 make a grid 192 pixels square, which layout() centres at x 64, y 4 on the
// 320 x 200 screen.
constexpr int kSwatch = 12;  // a palette's cells, 16 x 16 of them

// Scan codes of the keys the viewer answers to.
constexpr std::uint8_t kEsc = 0x01, kZ = 0x2C, kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B,
                       kRight = 0x4D, kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51;

// The most bytes read of a file: a CEL of the most pixels the converter reads
// by default, so that an endless device costs no more than that.
constexpr std::size_t kMostBytes = 800 + 178956970;

// The whole file, or why it cannot be had. A FIFO that no one writes to reads
// as empty instead of keeping the viewer waiting.
std::optional<std::vector<std::uint8_t>> read_all(const std::string& name, std::string& error) {
  std::vector<std::uint8_t> bytes;
  base::Failure why;
  if (base::read_file(name.c_str(), kMostBytes, bytes, why)) return bytes;
  // Only the size limit gets a reason of its own; every other refusal is reported as unreadable.
  error = why.refusal == base::Refusal::kTooLong ? "is larger than any file the viewer shows"
                                                 : "cannot be read";
  return std::nullopt;
}

std::int16_t w16(int v) {
  return static_cast<std::int16_t>(v);
}

}  // namespace

// Identifies the kind from the bytes, then fills images_ and palette_ by one of three branches.
// images_ is appended to, so a Viewer takes one load, and it must succeed before start(), since
// drawing reads images_[sprite_]. name_ is set before anything can fail, because the caller prints
// it with the error.
bool Viewer::load(const std::string& file, const std::string& palette_file, std::string& error) {
  name_ = file;
  const auto bytes = read_all(file, error);
  if (!bytes) return false;
  const std::span<const std::uint8_t> b(*bytes);
  const formats::Result<formats::Kind> kind = formats::identify(b);
  if (!kind) {
    error = kind.message();
    return false;
  }
  if (formats::is_sprite_set(kind.value())) {
    kind_ = FileKind::rsd;
    auto r = formats::rsd::parse(b);
    if (!r) {
      error = r.message();
      return false;
    }
    // image() indexes images_ with sprite_, which starts at 0, so a set must bring at least one
    // sprite.
    if (r.value().records.empty()) {
      error = "holds no sprites";
      return false;
    }
    for (const formats::rsd::Record& rec : r.value().records) {
      images_.push_back({static_cast<int>(rec.width), static_cast<int>(rec.height),
                         std::vector<std::uint8_t>(rec.pixels.begin(), rec.pixels.end())});
    }
    std::copy(base::kDefaultPalette.begin(), base::kDefaultPalette.end(), palette_.begin());
  } else if (formats::is_palette(kind.value())) {
    kind_ = FileKind::palette;
    auto r = formats::load_palette(b, {});
    if (!r) {
      error = r.message();
      return false;
    }
    palette_ = r.value().levels;
    Image swatches{16, 16, std::vector<std::uint8_t>(256)};
    // Each pixel's value is its own position, so index 35 lands in column 3 of row 2, and the
    // pixel under the mouse reads out as the palette entry itself.
    for (std::size_t i = 0; i < 256; ++i) swatches.pixels[i] = static_cast<std::uint8_t>(i);
    images_.push_back(std::move(swatches));
  } else {
    kind_ = FileKind::picture;
    auto r = formats::load_picture(b, {});
    if (!r) {
      error = r.message();
      return false;
    }
    formats::Picture& p = r.value().picture;
    images_.push_back({static_cast<int>(p.width), static_cast<int>(p.height), std::move(p.pixels)});
    palette_ = p.palette;
  }
  if (!palette_file.empty()) {
    // While the palette file is being read, name_ refers to it, so a failure is blamed on the
    // right file. It goes back to the picture's name once the palette is in.
    name_ = palette_file;
    const auto levels = read_all(palette_file, error);
    if (!levels) return false;
    auto r = formats::load_palette(*levels, {});
    if (!r) {
      error = r.message();
      return false;
    }
    palette_ = r.value().levels;
    name_ = file;
  }
  // Runs last, because the palette given may have replaced the file's own and the text colours are
  // picked from the final one.
  choose_text_colours();
  return true;
}

// Picks the entries with the largest and smallest sum of levels. The starting values lie outside
// the possible sums of 0 to 765, so entry 0 always sets both, and the strict comparisons keep the
// lowest index among equals.
void Viewer::choose_text_colours() {
  int brightest = -1, darkest = 1000;
  for (std::size_t i = 0; i < 256; ++i) {
    const int sum = palette_[3 * i] + palette_[3 * i + 1] + palette_[3 * i + 2];
    if (sum > brightest) brightest = sum, ink_ = static_cast<std::uint8_t>(i);
    if (sum < darkest) darkest = sum, paper_ = static_cast<std::uint8_t>(i);
  }
}

bool Viewer::choose_sprite(long index, std::string& error) {
  if (kind_ != FileKind::rsd) {
    error = "is not a sprite set; --sprite is for an RSD file";
    return false;
  }
  // Checked as a long, before the narrowing to int below.
  if (index < 0 || index >= static_cast<long>(images_.size())) {
    error = "has no sprite " + std::to_string(index) + ": it holds " +
            std::to_string(images_.size()) + ", counted from 0";
    return false;
  }
  sprite_ = static_cast<int>(index);
  return true;
}

void Viewer::start(bool still) {
  rasterlib::on();
  rasterlib::pal_set(palette_.data());
  if (still) {
    // No pointer: off the screen, it is over no pixel, and the line of text
    // stays at the bottom naming the file.
    mouse_x_ = mouse_y_ = -1;
  } else {
    // Interrupt 33h function 0 resets the mouse driver and function 1 shows the pointer.
    pc::call_bios(&pc::Machine::int33, 0x0000);
    pc::call_bios(&pc::Machine::int33, 0x0001);
  }
  draw();
}

void Viewer::finish() {
  // Function 2 hides the pointer, while the graphics screen is still up.
  pc::call_bios(&pc::Machine::int33, 0x0002);
  rasterlib::off();
}

// Works out the visible part afresh from the origin and scale, so drawing and mouse lookup agree.
// A 100 x 50 picture at scale 1 shows whole at x 110, y 75; at scale 4 it shows 80 columns and 50
// rows from x 0, y 0. A palette's cells keep their size whatever zoom_ is.
Viewer::Layout Viewer::layout() const {
  Layout l;
  const int w = image().width, h = image().height;
  l.scale = kind_ == FileKind::palette ? kSwatch : zoom_;
  l.columns = std::min(w - origin_x_, kScreenW / l.scale);
  l.rows = std::min(h - origin_y_, kScreenH / l.scale);
  l.x = (kScreenW - l.columns * l.scale) / 2;
  l.y = (kScreenH - l.rows * l.scale) / 2;
  return l;
}

// Inverts layout(): the screen offset is divided by the scale and added to the origin. With the
// picture at x 0, scale 4 and origin 20, screen x 10 gives pixel 22. The right and bottom edges
// are excluded, and the outputs are left untouched when it returns false.
bool Viewer::pixel_at(int sx, int sy, int& px, int& py, std::uint8_t& index) const {
  const Layout l = layout();
  if (sx < l.x || sy < l.y || sx >= l.x + l.columns * l.scale || sy >= l.y + l.rows * l.scale) {
    return false;
  }
  px = origin_x_ + (sx - l.x) / l.scale;
  py = origin_y_ + (sy - l.y) / l.scale;
  index = picture_pixel(px, py);
  return true;
}

void Viewer::pan(int dx, int dy) {
  const Layout l = layout();
  const int w = image().width, h = image().height;
  const int cols = kScreenW / l.scale, rows = kScreenH / l.scale;
  // A picture 400 wide at scale 1 can move to origin 80 at most, so a step of 8 from 76 stops at
  // 80. The inner max keeps a picture smaller than the view at 0 and the clamp's bounds in order.
  origin_x_ = std::clamp(origin_x_ + dx, 0, std::max(0, w - cols));
  origin_y_ = std::clamp(origin_y_ + dy, 0, std::max(0, h - rows));
}

// The scan code is the key's high byte. A picture's movement keys return from the first switch;
// its other keys, Z among them, go on to the second, which also serves sets and palettes.
void Viewer::handle_key(std::uint16_t key) {
  // A single picture: the arrows and page keys move the view over it.
  if (kind_ == FileKind::picture) {
    const int step = 8, page = kScreenH / zoom_;
    switch (key >> 8) {
      case kLeft:
        return pan(-step, 0);
      case kRight:
        return pan(step, 0);
      case kUp:
        return pan(0, -step);
      case kDown:
        return pan(0, step);
      case kPgUp:
        return pan(0, -page);
      case kPgDn:
        return pan(0, page);
      case kHome:
        return pan(-origin_x_, -origin_y_);
      default:
        break;
    }
  }
  const int count = static_cast<int>(images_.size());
  int next = sprite_;
  switch (key >> 8) {
    case kLeft:
    case kUp:
      next = sprite_ - 1;
      break;
    case kRight:
    case kDown:
      next = sprite_ + 1;
      break;
    case kPgUp:
      next = sprite_ - 10;
      break;
    case kPgDn:
      next = sprite_ + 10;
      break;
    case kHome:
      next = 0;
      break;
    case kEnd:
      next = count - 1;
      break;
    case kZ: {
      if (kind_ == FileKind::palette) break;
      int px = 0, py = 0;
      std::uint8_t index = 0;
      // Has to come before zoom_ changes, because pixel_at() reads the mouse position through the
      // current layout.
      const bool over = pixel_at(mouse_x_, mouse_y_, px, py, index);
      if (zoom_ == 1) {
        zoom_ = kZoom;
        const int w = image().width, h = image().height;
        const int cols = kScreenW / kZoom, rows = kScreenH / kZoom;
        if (!over) px = py = 0;
        // Puts the pixel under the mouse mid-view, as far as the edges allow. In a picture 200
        // wide, 80 columns fit: pixel 100 gives origin 60, while pixel 190 would give 150 and is
        // held to 120.
        origin_x_ = std::clamp(px - cols / 2, 0, std::max(0, w - cols));
        origin_y_ = std::clamp(py - rows / 2, 0, std::max(0, h - rows));
      } else {
        zoom_ = 1;
        origin_x_ = origin_y_ = 0;
      }
      return;
    }
    default:
      return;
  }
  // Moving between sprites means nothing for a picture or a palette, so their leftover keys end
  // here.
  if (kind_ != FileKind::rsd || count == 0) return;
  // Steps past either end stop at the first or last sprite: ten on from sprite 5 of a set of 8
  // gives 7.
  sprite_ = std::clamp(next, 0, count - 1);
  // A zoomed view stays where it was, within the new sprite.
  const int w = image().width, h = image().height;
  origin_x_ = std::clamp(origin_x_, 0, std::max(0, w - kScreenW / zoom_));
  origin_y_ = std::clamp(origin_y_, 0, std::max(0, h - kScreenH / zoom_));
}

bool Viewer::step() {
  pc::Registers mouse = pc::call_bios(&pc::Machine::int33, 0x0003);
  // The mouse driver counts 0 to 639 across in this mode, two units to a screen pixel; the
  // vertical count is already in pixels.
  mouse_x_ = mouse.cx / 2;
  mouse_y_ = mouse.dx;
  for (;;) {
    // Function 11h only looks, setting the zero flag when no key waits; function 10h takes the key
    // and would wait for one. Looking first keeps the frame moving, and the loop empties the
    // buffer so that held keys do not pile up.
    pc::Registers check = pc::call_bios(&pc::Machine::int16, 0x1100);
    if (check.zf) break;
    const std::uint16_t key = pc::call_bios(&pc::Machine::int16, 0x1000).ax;
    // Ends at once, with no further drawing and any later keys left unread.
    if ((key >> 8) == kEsc) return false;
    handle_key(key);
  }
  draw();
  return true;
}

// Composes the whole frame in frame_ and copies it to the screen at the end. The order matters:
// background, picture, then the text's box and the text, which cover whatever picture lies
// beneath.
void Viewer::draw() {
  std::uint8_t* fb = frame_.data();
  std::fill(frame_.begin(), frame_.end(), paper_);
  const Layout l = layout();
  if (l.columns > 0 && l.rows > 0) {
    // Each picture row is widened once here, then copied to `scale` successive screen rows.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(l.columns * l.scale));
    for (int r = 0; r < l.rows; ++r) {
      for (int c = 0; c < l.columns; ++c) {
        std::fill_n(row.begin() + c * l.scale, l.scale,
                    picture_pixel(origin_x_ + c, origin_y_ + r));
      }
      for (int k = 0; k < l.scale; ++k) {
        std::memcpy(fb + (l.y + r * l.scale + k) * kScreenW + l.x, row.data(), row.size());
      }
    }
  }

  // The line of text keeps out of the mouse's way.
  const int bar = mouse_y_ < kScreenH / 2 ? kScreenH - kBarH : 0;
  // The box covers rows 192 to 199 while the mouse is in rows 0 to 99 or absent, and rows 0 to 7
  // otherwise.
  rasterlib::fbox(0, w16(bar), kScreenW - 1, w16(bar + kBarH - 1), paper_, fb);
  char line[64];
  int at = 0;
  if (kind_ == FileKind::rsd) {
    // Shown counting from 1, unlike --sprite. The prefix is far shorter than the buffer, so `at`
    // is a valid offset for the text added after it.
    at = std::snprintf(line, sizeof line, "%d/%zu ", sprite_ + 1, images_.size());
  }
  int px = 0, py = 0;
  std::uint8_t index = 0;
  if (pixel_at(mouse_x_, mouse_y_, px, py, index)) {
    const std::uint8_t* c = palette_.data() + 3 * index;
    std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%d,%d #%d %d %d %d", px,
                  py, index, c[0], c[1], c[2]);
  } else {
    const int w = image().width, h = image().height;
    // With no slash in the name, npos + 1 wraps to 0 and the whole name is kept.
    std::string base = name_.substr(name_.find_last_of('/') + 1);
    std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%dx%d %.24s", w, h,
                  base.c_str());
  }
  rasterlib::text(0, w16(bar), ink_, line, fb);
  rasterlib::blit_from(fb);
}

namespace {

constexpr char kUsage[] =
    "usage: rasterview [--palette FILE.pal] [--sprite N] [--still] [--screenshot OUT.png] FILE\n";

struct Options {
  std::string file, palette, screenshot;
  std::optional<long> sprite;
  bool still = false;
  const char* asked = nullptr;  // --help or --version, met before anything amiss
};

// A sprite's number: digits only, small enough for any set.
std::optional<long> sprite_number(const std::string& text) {
  // Nine digits reach 999999999 at most, which fits even a 32-bit long, so stol cannot throw for
  // range.
  if (text.empty() || text.size() > 9) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stol(text);
}

// False for a command line not understood.
bool parse(int argc, char** argv, Options& o) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    // A lone "-" counts as a file name, and a second file name is refused. An option missing its
    // value matches no branch below and is refused too.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      if (!o.file.empty()) return false;
      o.file = arg;
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help" || arg == "--version") {
      o.asked = argv[i];
      // Stops here, so anything wrong later on the line goes unnoticed, while an earlier mistake
      // has already been refused.
      return true;
    } else if (arg == "--palette" && has_value) {
      o.palette = argv[++i];
    } else if (arg == "--screenshot" && has_value) {
      o.screenshot = argv[++i];
    } else if (arg == "--sprite" && has_value) {
      o.sprite = sprite_number(argv[++i]);
      if (!o.sprite) return false;
    } else if (arg == "--still") {
      o.still = true;
    } else {
      return false;
    }
  }
  return o.asked != nullptr || !o.file.empty();
}

}  // namespace

int run_rasterview(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return kUsageStatus;
  }
  if (o.asked != nullptr && std::strcmp(o.asked, "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (o.asked != nullptr) {
    std::printf("rasterview %s\n", RASTERVIEW_VERSION);
    return 0;
  }

  auto viewer = std::make_unique<Viewer>();
  std::string why;
  // The sprite is chosen only after a successful load, since its range depends on the images. By
  // then name() is the main file again, so either failure names the file at fault.
  if (!viewer->load(o.file, o.palette, why) ||
      (o.sprite && !viewer->choose_sprite(*o.sprite, why))) {
    std::fprintf(stderr, "rasterview: %s: %s\n", base::quote(viewer->name()).c_str(), why.c_str());
    return kFileStatus;
  }
  viewer->start(o.still);
  // start() has already drawn the first frame, so the screenshot needs no pass through step().
  if (!o.screenshot.empty() && !pc::save_screenshot(o.screenshot.c_str())) {
    // A still run started no mouse and leaves its picture up, even when the screenshot fails.
    if (!o.still) viewer->finish();
    std::fprintf(stderr, "rasterview: %s: the screenshot could not be written\n",
                 base::quote(o.screenshot).c_str());
    return kFileStatus;
  }
  // Still, the picture stays on the screen as the run ends.
  if (o.still) return 0;
  while (viewer->step()) rasterlib::wait_retrace();
  viewer->finish();
  return 0;
}

}  // namespace rasterview
