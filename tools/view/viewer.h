// rasterview: shows one of the kit's files on the emulated screen.
//
//   rasterview [--palette FILE.pal] [--sprite N] [--still] [--screenshot OUT.png] FILE
//   rasterview --help | --version
//
// "--" ends the options, for a file whose name begins with "-". --sprite
// starts a set at its sprite N (counted from 0); --screenshot writes the
// first frame as drawn to OUT.png; --still draws that one frame, without the
// mouse, and ends, leaving it on the screen: what a host that shows a file
// without taking input (the page) runs.
// FILE is any picture the converter reads (CEL, PCX, PNG, GIF, BMP, of any
// size), an RSD sprite set or a palette file of any form (the kit's PAL,
// 768 bytes of 8-bit levels, GIMP, JASC-PAL), told apart by formats/kind.h
// and read by formats/load.h, the converter's own, whose messages say what
// is wrong with a file refused. The screen shows it through its own palette
// (a picture's; the standard mode-13h palette for an RSD set; a palette file
// shows its own colours as 16 x 16 swatches), or through the palette given,
// of any of those forms. A line of text at the bottom
// (at the top while the mouse is near the bottom) names the file, and
// gives the pixel under the mouse: its place, colour index and levels.
//
// Keys: Left/Up and Right/Down the previous and next sprite of a set,
// PgUp/PgDn ten back or on, Home/End the first and last; over a picture
// larger than the view (zoomed, or larger than the screen) the arrows move
// the view 8 pixels, PgUp/PgDn a screenful, Home back to the top left; Z
// zooms in four times on the place under the mouse, and out again; Escape
// ends.
//
// The work is in Viewer, one frame at a time, so that a host with an event
// loop of its own (a browser) can drive it; run_rasterview is the whole
// program, the loop paced by the retrace.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/mode13h.h"
#include "rasterlib/rasterlib.h"

namespace rasterview {

inline constexpr int kUsageStatus = 2;
inline constexpr int kFileStatus = 1;

enum class FileKind { picture, rsd, palette };

class Viewer {
 public:
  // Reads the file (and the palette file, if named); false with the reason
  // in error.
  bool load(const std::string& file, const std::string& palette_file, std::string& error);

  // Starts a set at its sprite `index`; false with the reason in error when
  // the file is not a set or has no such sprite.
  bool choose_sprite(long index, std::string& error);

  // Mode 13h, the palette, the mouse driver (unless `still`: no mouse, the
  // line of text naming the file); the first picture.
  void start(bool still = false);
  // Takes the frame's keys and mouse and draws the screen. False once
  // Escape has been pressed.
  bool step();
  // Back to text mode.
  void finish();

  FileKind kind() const { return kind_; }
  // The file last named to load (the palette file when that was refused).
  const std::string& name() const { return name_; }
  int sprite() const { return sprite_; }
  bool zoomed() const { return zoom_ > 1; }

 private:
  // Where the picture goes: each of its pixels `scale` screen pixels square,
  // `columns` x `rows` of them from origin_ shown, centred.
  struct Layout {
    int scale = 1, x = 0, y = 0, columns = 0, rows = 0;
  };
  Layout layout() const;
  void handle_key(std::uint16_t key);
  // Moves the view over the picture, as far as there is picture to show.
  void pan(int dx, int dy);
  void draw();
  // The picture's pixel shown at screen (sx, sy); false when none is.
  bool pixel_at(int sx, int sy, int& px, int& py, std::uint8_t& index) const;
  struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row by row
  };
  const Image& image() const { return images_[static_cast<std::size_t>(sprite_)]; }
  std::uint8_t picture_pixel(int x, int y) const {
    return image().pixels[static_cast<std::size_t>(y * image().width + x)];
  }
  void choose_text_colours();

  FileKind kind_ = FileKind::picture;
  std::string name_;
  std::array<std::uint8_t, base::kPaletteBytes> palette_{};
  std::vector<Image> images_;  // the sprites of a set; one for the other kinds
  int sprite_ = 0;
  int zoom_ = 1;
  int origin_x_ = 0, origin_y_ = 0;  // picture pixel at the view's top left
  int mouse_x_ = 0, mouse_y_ = 0;    // screen pixel
  std::uint8_t ink_ = 15, paper_ = 0;
  std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(base::kScreenBytes);
};

// The whole program: arguments, messages, status (0, or kFileStatus for a
// file that cannot be shown, kUsageStatus for a command line not understood).
int run_rasterview(int argc, char** argv);

}  // namespace rasterview
