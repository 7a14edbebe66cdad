// rasterlib: a mode-13h graphics library for 320 x 200 pictures of 8-bit
// colour indices shown through a palette of 6-bit red, green, blue levels.
//
// Frame buffers. A frame buffer is 64,000 bytes, 200 rows of 320 colour
// indices, pixel (x, y) at byte 320 y + x. The screen is the frame buffer of
// the emulated display adapter, pc::machine().screen(); any other 64,000 bytes
// of memory serve as an off-screen frame buffer. Every drawing routine takes
// its frame buffer as the last argument.
//
// Arguments. Integers are 16 bits wide. A y coordinate selects its row by its
// low 8 bits, so y = 257 is row 1; a colour counts by its low 8 bits. Nothing
// outside a frame buffer, a pixel block or a palette is ever read or written:
// whatever lies outside 0-319 x 0-199 is clipped away.
//
// Pixel blocks and sizes. A rectangle's size is one word WxH: width in the
// high byte, height in the low byte, each 0-255. A pixel block holds width x
// height bytes, rows top to bottom without gaps. SPRITE owns such a block.
//
// Palettes. A palette is 768 bytes: entry k's red, green and blue at bytes
// 3k, 3k+1, 3k+2, each a level 0-63; entry k is DAC register k.
//
// Results. File routines return 1 on success and 0 on failure (load_RSD the
// number of sprites read) and print nothing; last_file_error() then says why
// a file routine failed, in words a program can print. Drawing routines have no result.
//
// Interactive programs. wait_retrace paces a program at the monitor's 70
// frames a second; text draws in the video BIOS's 8 x 8 font. Keys, the
// mouse and the clock are the PC's BIOS services (pc/machine.h: int16,
// int33, int1a), and pc::milliseconds and pc::delay count the same frames
// in milliseconds (frame n starts at n * 1000 / 70 ms, rounded down).
//
//   primitives: on off wait_retrace dot point hline vline fbox blit_to
//               blit_from put1 cel1 inv1 get1 putblit rgb pal_set pal_get line
//   sprites:    clear RFP partial_blit SPRITE box filled_box circle ellipse
//               text load_CEL save_CEL save_RSD load_RSD PCX load_PAL save_PAL
//   sound:      sound nosound note tune
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rasterlib/clip.h"

namespace rasterlib {

// ---------------------------------------------------------------- primitives

// Video mode 13h (320 x 200, 256 colours; clears the screen) and text mode 03h.
void on();
void off();

// Waits for the start of the next vertical retrace: out of one in progress,
// then into the next. Drawing done right after it is shown whole at the next
// frame; once a frame paces a loop at 70 frames a second.
void wait_retrace();

// Stores colour at pixel (x, y).
inline void dot(std::int16_t x, std::int16_t y, std::int16_t colour, std::uint8_t* fb) {
  // Unsigned, so that the offset needs no widening before it indexes.
  const unsigned row = static_cast<unsigned>(row_of(y));
  const unsigned column = static_cast<std::uint16_t>(x);
  if (column < unsigned{kWidth} && row < unsigned{kHeight}) {
    fb[row * unsigned{kWidth} + column] = static_cast<std::uint8_t>(colour);
  }
}

// The byte of pixel (x, y), 0-255; 0 outside the frame buffer.
std::uint16_t point(std::int16_t x, std::int16_t y, const std::uint8_t* fb);

// Run on row y from column x1 to x2 inclusive, ends in either order.
void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::int16_t colour, std::uint8_t* fb);
// Run in column x from row y1 to y2 inclusive, ends in either order.
void vline(std::int16_t x, std::int16_t y1, std::int16_t y2, std::int16_t colour, std::uint8_t* fb);
// Filled rectangle from top-left (x1, y1) to bottom-right (x2, y2); the
// corners are not reordered (filled_box does that).
void fbox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
          std::uint8_t* fb);

// Copies the whole screen into fb, or fb onto the screen.
void blit_to(std::uint8_t* fb);
void blit_from(const std::uint8_t* fb);

// Rectangle transfers between a pixel block and the rectangle of size WxH
// whose top-left pixel is (x, y): opaque, colour 0 transparent, complemented,
// and grabbing the rectangle back into the block.
void put1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb);
void cel1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb);
void inv1(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* block,
          std::uint8_t* fb);
void get1(std::int16_t x, std::int16_t y, std::uint16_t WxH, std::uint8_t* block,
          const std::uint8_t* fb);
// Copies the rectangle from fb to the same place on the screen.
void putblit(std::int16_t x, std::int16_t y, std::uint16_t WxH, const std::uint8_t* fb);

// DAC access: one register through the BIOS; all 256 registers loaded at
// the start of a vertical retrace; all 256 read back.
void rgb(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue);
void pal_set(const std::uint8_t* palette);
void pal_get(std::uint8_t* palette);

// Straight line from (x1, y1) to (x2, y2), both ends included. Unlike the
// other routines, its rows count as whole 16-bit values: pixels outside
// 0-319 x 0-199 are skipped while the line walks on as if unclipped.
void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
          std::uint8_t* fb);

// ------------------------------------------------------------------- sprites

// Sets all 64,000 bytes of fb to 0.
void clear(std::uint8_t* fb);

// A real-mode segment:offset address, naming linear address 16 segment + offset.
struct FarPtr {
  std::uint16_t seg = 0;
  std::uint16_t off = 0;
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};
// The same address with an offset of 0-15.
FarPtr RFP(FarPtr p);

// putblit with the width and height as separate arguments (low 8 bits each).
void partial_blit(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                  const std::uint8_t* fb);

// Where sprite blocks come from. A byte limit makes the heap refuse, as a
// machine with little memory would; by default there is none.
namespace far_heap {
void* obtain(std::size_t bytes);
void release(void* block);
void set_limit(std::size_t bytes);
void remove_limit();
std::size_t bytes_in_use();
}  // namespace far_heap

// A rectangle of colour indices that owns its pixel block.
class SPRITE {
 public:
  std::uint8_t* spr = nullptr;  // the pixel block; null while there is none
  std::uint16_t WxH = 0;        // width << 8 | height

  // Sets WxH, then obtains a block of width x height + 1 bytes (undefined
  // content). 1 when a block was obtained, 0 when the heap refused: the
  // size is then kept and spr stays null. Never releases a block held.
  std::int16_t allocate(std::uint8_t width, std::uint8_t height);
  // Releases the block; the sprite is empty afterwards.
  void free();
  ~SPRITE() { free(); }
  SPRITE() = default;

  SPRITE(const SPRITE&) = delete;
  SPRITE& operator=(const SPRITE&) = delete;
  SPRITE(SPRITE&& other) noexcept;
  SPRITE& operator=(SPRITE&& other) noexcept;

  void cel_put_sprite(std::int16_t x, std::int16_t y, std::uint8_t* fb) const;
  void block_put_sprite(std::int16_t x, std::int16_t y, std::uint8_t* fb) const;
  void inverse_put_sprite(std::int16_t x, std::int16_t y, std::uint8_t* fb) const;
  void get_sprite(std::int16_t x, std::int16_t y, const std::uint8_t* fb);

  std::int16_t get_width() const { return static_cast<std::int16_t>(WxH >> 8); }
  std::int16_t get_height() const { return static_cast<std::int16_t>(WxH & 0xFF); }
};

// Outline and filled rectangle with opposite corners in any order.
void box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
         std::uint8_t* fb);
void filled_box(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour, std::uint8_t* fb);
// Circle of radius r and ellipse of semi-axes a (across) and b (down) about (xc, yc).
void circle(std::int16_t xc, std::int16_t yc, std::int16_t r, std::int16_t colour,
            std::uint8_t* fb);
void ellipse(std::int16_t xc, std::int16_t yc, std::int16_t a, std::int16_t b, std::int16_t colour,
             std::uint8_t* fb);

// Draws the string s in colour with its first character's top-left pixel at
// (x, y), 8 pixels a character, in the PC's 8 x 8 character set: every byte
// is a character (there are no control characters), and only the set
// pixels of each are drawn. x and y count as whole values, so a string may
// start or run off any edge; what lies outside is clipped.
void text(std::int16_t x, std::int16_t y, std::int16_t colour, const char* s, std::uint8_t* fb);

// The file routines refuse a null sprite, palette or name (result 0). Each
// reads no more of a file than its format can need, and does not wait for a
// FIFO that no one writes to. Each writer replaces an existing regular file
// whole or not at all, through a temporary beside it that is renamed over
// it (base/file_replace.h): a failure, a full disk included, leaves the old
// file as it was, and the new one keeps its owner, mode, ACL and attributes.
// A device or FIFO is written in place.

// Why the last file routine failed. Every loader and saver sets it, to
// kNone when it succeeds, so it always describes the last call; its result
// (0, 1 or a count) is the same as without it. The message names the file:
// "ship.cel: not a CEL file (it is a PNG picture)". error is the errno
// value behind the failure, 0 when the file itself was at fault. The reason
// is one value for the whole program, not one per thread (the WebAssembly
// build has no thread-local storage): the file routines are called one at a
// time, as every other part of the library's state is used.
enum class FileErrorKind {
  kNone,           // the last call succeeded
  kNoArgument,     // a null sprite, array, palette, frame buffer or name
  kMissing,        // no file of that name
  kUnreadable,     // a folder, no permission, a stream that cannot seek, ...
  kNotThisKind,    // another kind of file, or none the kit knows
  kUnsupported,    // of the kind, but a shape the routine does not take
  kTooBig,         // a picture larger than a sprite holds (255 x 255)
  kCutShort,       // the file ends before what it describes
  kNoRoom,         // more sprites than the array holds
  kNoMemory,       // the far heap refused a sprite's block
  kNoPixels,       // a sprite with a size but no block to write
  kCouldNotWrite,  // the file could not be written whole (the old one is kept)
  kBadCount        // a count below 0 given to save_RSD (no file is touched)
};
struct FileError {
  FileErrorKind kind = FileErrorKind::kNone;
  std::string message;  // empty for kNone
  int error = 0;        // errno, when the system refused
};
const FileError& last_file_error();

// CEL image files. load_CEL fills an empty sprite with the file's picture
// (its palette is passed over); save_CEL writes the sprite with the palette
// that the DAC holds.
std::int16_t load_CEL(SPRITE* sprite, const char* name);
// The same, also giving the file's 768-byte palette (6-bit levels, as
// stored) to `palette` when the sprite is loaded; on a failure, or with a
// null palette, those bytes are not touched.
std::int16_t load_CEL(SPRITE* sprite, const char* name, std::uint8_t* palette);
std::int16_t save_CEL(const SPRITE* sprite, const char* name);

// RSD sprite-set files. load_RSD fills up to `capacity` empty sprites and
// returns the count read from the file (0 on failure, the count itself when
// it is 0 or negative); a file holding more sprites than the array gives 0.
// save_RSD writes sprites 0 to count - 1; a negative count is refused (0,
// kBadCount, no file touched): it would be stored as a count no set holds.
std::int16_t save_RSD(const SPRITE* sprites, std::int16_t count, const char* name);
std::int16_t load_RSD(SPRITE* sprites, std::int16_t capacity, const char* name);
template <std::size_t N>
std::int16_t load_RSD(SPRITE (&sprites)[N], const char* name) {
  constexpr std::size_t kMax = 32767;
  return load_RSD(sprites, static_cast<std::int16_t>(N < kMax ? N : kMax), name);
}

// 320 x 200 x 256 PCX pictures into a frame buffer. With a null palette the
// picture's palette goes into the DAC, otherwise into the caller's 768 bytes.
// The palette is the file's last 768 bytes, whether or not the marker byte
// 0Ch stands before them (formats::pcx::palette_source tells).
std::int16_t PCX(const char* name, std::uint8_t* fb, std::uint8_t* palette);

// Bare 768-byte palette files.
std::int16_t load_PAL(std::uint8_t* palette, const char* name);
std::int16_t save_PAL(const std::uint8_t* palette, const char* name);

// --------------------------------------------------------------------- sound

// The PC speaker, as the C libraries of the time drove it, through the timer
// chip's channel 2 and port 61h (pc/interval_timer.h). sound(hz) programs a
// square wave of 1,193,182 / hz ticks (rounded; about 18.2 Hz is the lowest
// the 16-bit count gives, and anything lower is played as that) and turns
// the speaker on, keeping port 61h's other bits; it goes on until nosound().
// sound(0) is nosound(). The tone is heard from the frame it starts in, to
// the frame it stops in (pc/speaker.h).
void sound(unsigned hz);
void nosound();

// A tune, a note at a time: `hz` for `ms` milliseconds of the emulated
// clock (pc::delay), the speaker off for the last kNoteGapMs of them so
// that two notes alike are heard as two; hz 0 is a rest. The call returns
// when the note has ended. tune() plays notes one after another, each timed
// from where the one before should have ended, so that a tune keeps its
// length however the notes round to the 70 frames a second.
inline constexpr unsigned kNoteGapMs = 15;
struct Note {
  std::uint16_t hz;
  std::uint16_t ms;
};
void note(unsigned hz, unsigned ms);
void tune(const Note* notes, std::size_t count);
template <std::size_t N>
void tune(const Note (&notes)[N]) {
  tune(notes, N);
}

}  // namespace rasterlib
