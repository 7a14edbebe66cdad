#include "tools/convert/animations.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/gif.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/output_file.h"

namespace celconv {
namespace {

constexpr unsigned kDefaultDelayMs = 100;
constexpr std::size_t kMostSprites = 32767;
// Room for what the frames' pixels leave out: extensions, colour tables.
constexpr std::uint64_t kSlack = 1024 * 1024;

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::string limit_text(std::uint64_t max_pixels) {
  return "celconv reads at most " + std::to_string(max_pixels) + " (--max-pixels N sets the limit)";
}

// The next line of `file` without its newline, as std::getline gives it:
// false at the end, and for a last line only when it is empty.
bool read_line(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(file)) != EOF) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

// The delays a set's file gives, one a line; none when there is no file.
std::optional<std::vector<unsigned>> read_delays(const std::string& name, std::size_t frames) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  // Read through the C library's stream rather than a file stream: the
  // streams' locale machinery would be half the converter's code in the
  // WebAssembly module.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "r"),
                                                             std::fclose);
  if (!file) fail_file_system(name, "cannot be opened");
  std::vector<unsigned> delays;
  std::string line;
  while (read_line(file.get(), line) && delays.size() <= frames) {
    if (line.empty()) continue;
    std::size_t used = 0;
    unsigned long ms = 0;
    const bool digits =
        std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && line.size() <= 6) ms = std::stoul(line, &used);
    if (!digits || used != line.size() || ms > 655350) {
      fail(name, "line " + std::to_string(delays.size() + 1) +
                     " is not a delay in milliseconds (0 to 655350): " + base::quote(line));
    }
    delays.push_back(static_cast<unsigned>(ms));
  }
  if (delays.size() > frames) {
    fail(name, "holds more delays than the set's " + std::to_string(frames) + " sprites");
  }
  if (delays.size() < frames) {
    fail(name, "holds " + std::to_string(delays.size()) + " delays for a set of " +
                   std::to_string(frames) + " sprites");
  }
  return delays;
}

}  // namespace

std::string delays_file_of(const std::string& rsd) {
  return rsd + ".delays";
}

void gif_to_rsd(const std::string& gif, const std::string& rsd, const ColourChoice& choice,
                const Palette& fallback, std::uint64_t max_pixels) {
  // Frames times the screen are held to the limit, and LZW takes at most
  // 12 bits a pixel, so that much of the file is all they can need.
  const std::uint64_t want = std::min<std::uint64_t>(2 * max_pixels + kSlack, SIZE_MAX / 2);
  const Input in = read_input(gif, max_pixels, false, static_cast<std::size_t>(want));
  if (in.longer) {
    fail(gif, "longer than any GIF of " + std::to_string(max_pixels) + " pixels in all can need; " +
                  limit_text(max_pixels));
  }
  formats::gif::Animation animation =
      value_or_fail(gif, formats::gif::decode_frames(in.bytes, max_pixels));
  const formats::Raster& first = animation.frames.front();
  if (first.width > kSpriteSide || first.height > kSpriteSide) {
    fail(gif, "frames of " + size_text(first.width, first.height) +
                  "; an RSD sprite is at most 255 x 255 pixels");
  }
  if (animation.frames.size() > kMostSprites) {
    fail(gif, std::to_string(animation.frames.size()) +
                  " frames; an RSD set holds at most 32767 sprites");
  }
  std::vector<Sprite> sprites;
  for (formats::Raster& frame : animation.frames) {
    formats::LoadedRaster loaded;
    loaded.kind = formats::Kind::kGif;
    loaded.origin =
        frame.indexed ? formats::PaletteOrigin::kOwn : formats::PaletteOrigin::kMadeFromColours;
    loaded.raster = std::move(frame);
    Picture p = kit_picture(loaded, gif, choice, &fallback, "a CEL palette holds at most 256");
    sprites.push_back({p.width, p.height, std::move(p.pixels)});
  }
  std::string delays;
  for (unsigned ms : animation.delays_ms) delays += std::to_string(ms) + "\n";
  const std::vector<std::uint8_t> set = value_or_fail(rsd, formats::rsd::encode_sprites(sprites));
  // The delays are renamed into place just before the set, so that a set
  // never stands beside the delays of another.
  write_output(rsd, [&](base::FileReplacement& out) {
    write_or_fail(out, rsd, set.data(), set.size());
    const std::string name = delays_file_of(rsd);
    write_output(name, [&](base::FileReplacement& text) {
      write_or_fail(text, name, delays.data(), delays.size());
    });
  });
}

void rsd_to_gif(const std::string& rsd, const std::string& gif, const Palette& palette,
                const PictureLook& look, std::optional<unsigned> delay_ms,
                std::uint64_t max_pixels) {
  const std::vector<Sprite> sprites = read_rsd(rsd, max_pixels);
  if (sprites.empty()) fail(rsd, "a set without sprites makes no animation");
  unsigned width = 1, height = 1;
  for (const Sprite& s : sprites) {
    width = std::max(width, s.width);
    height = std::max(height, s.height);
  }
  const std::uint64_t all = std::uint64_t{width} * height * sprites.size();
  if (all > max_pixels) {
    fail(rsd, std::to_string(sprites.size()) + " frames of " + size_text(width, height) + ", " +
                  std::to_string(all) + " pixels in all; " + limit_text(max_pixels));
  }
  std::vector<unsigned> delays(sprites.size(), delay_ms.value_or(kDefaultDelayMs));
  if (!delay_ms) {
    if (auto kept = read_delays(delays_file_of(rsd), sprites.size())) delays = std::move(*kept);
  }
  // Each sprite at the top left of its frame, the rest index 0.
  std::vector<std::uint8_t> frames(static_cast<std::size_t>(all), 0);
  std::vector<formats::gif::Frame> shown;
  for (std::size_t k = 0; k < sprites.size(); ++k) {
    const Sprite& s = sprites[k];
    std::uint8_t* frame = frames.data() + k * std::size_t{width} * height;
    for (unsigned y = 0; y < s.height; ++y) {
      std::copy_n(s.pixels.data() + std::size_t{y} * s.width, s.width,
                  frame + std::size_t{y} * width);
    }
    shown.push_back({frame, delays[k]});
  }
  const Palette levels8 = channels_of(palette);
  const std::optional<std::uint8_t> transparent =
      look.transparent ? std::optional<std::uint8_t>(0) : std::nullopt;
  const std::vector<std::uint8_t> bytes = value_or_fail(
      gif, formats::gif::encode_animation(width, height, shown, levels8.data(), transparent));
  write_output(gif, [&](base::FileReplacement& out) {
    write_or_fail(out, gif, bytes.data(), bytes.size());
  });
}

}  // namespace celconv
