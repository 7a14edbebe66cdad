// The C++ side of the Python module's tests: runs a script of library calls
// and writes what they left behind, so that a test can run the same script
// through the module and compare byte for byte.
//
// Script, one call a line on standard input, integers in decimal:
//   reset | on | off | pal_set | pal_get | rgb I R G B | sum_to_grey FIRST COUNT
//   fill WHAT SEED            WHAT: F the off-screen buffer, S the screen,
//                             B the pixel block, P the palette
//   ROUTINE ARGS... TARGET    a drawing routine or rectangle transfer of
//                             rasterlib; TARGET is F or S, the block is B
//   sprite K W H              sprite K allocated W x H, filled from B
//   SPRITE_METHOD K X Y TARGET  block_put_sprite, cel_put_sprite,
//                             inverse_put_sprite, get_sprite
//   screenshot PATH
// Output: F, S, B and P, the DAC, the video mode, each result of point as
// two bytes little-endian, then each sprite's pixels.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/machine.h"
#include "rasterlib/adapter.h"
#include "rasterlib/rasterlib.h"

namespace {

using namespace rasterlib;
using i16 = std::int16_t;
using u16 = std::uint16_t;

constexpr std::size_t kBlockBytes = 255 * 255 + 1;

std::uint8_t F[kFrameBytes];
std::uint8_t B[kBlockBytes];
std::uint8_t P[768];
std::map<int, SPRITE> sprites;
std::vector<std::uint8_t> points;

// The module's tests make the same pattern.
void fill(std::uint8_t* bytes, std::size_t n, int seed, int modulus) {
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) % modulus);
}

std::uint8_t* target(const std::string& name) {
  return name == "S" ? pc::machine().screen() : F;
}

bool run(const std::string& op, std::istringstream& in) {
  // Numbers, and the one word a call may carry: its target, or what
  // fill fills, or the screenshot's path.
  std::vector<long> n;
  std::string last;
  std::string word;
  while (in >> word) {
    if (word == "F" || word == "S" || word == "B" || word == "P" || op == "screenshot") {
      last = word;
    } else {
      n.push_back(std::stol(word));
    }
  }
  auto a = [&](std::size_t i) { return static_cast<i16>(n.at(i)); };
  auto w = [&](std::size_t i) { return static_cast<u16>(n.at(i)); };
  std::uint8_t* fb = target(last);

  if (op == "reset")
    pc::machine().reset();
  else if (op == "on")
    on();
  else if (op == "off")
    off();
  else if (op == "pal_set")
    pal_set(P);
  else if (op == "pal_get")
    pal_get(P);
  else if (op == "rgb")
    rgb(a(0), a(1), a(2), a(3));
  else if (op == "sum_to_grey") {
    pc::Registers regs;
    regs.ax = 0x101B;
    regs.bx = w(0);
    regs.cx = w(1);
    adapter::video_bios(regs);
  } else if (op == "fill") {
    if (last == "F") fill(F, kFrameBytes, a(0), 251);
    if (last == "S") fill(pc::machine().screen(), kFrameBytes, a(0), 251);
    if (last == "B") fill(B, kBlockBytes, a(0), 251);
    if (last == "P") fill(P, 768, a(0), 64);
  } else if (op == "dot")
    dot(a(0), a(1), a(2), fb);
  else if (op == "point") {
    const u16 v = point(a(0), a(1), fb);
    points.push_back(static_cast<std::uint8_t>(v));
    points.push_back(static_cast<std::uint8_t>(v >> 8));
  } else if (op == "hline")
    hline(a(0), a(1), a(2), a(3), fb);
  else if (op == "vline")
    vline(a(0), a(1), a(2), a(3), fb);
  else if (op == "fbox")
    fbox(a(0), a(1), a(2), a(3), a(4), fb);
  else if (op == "box")
    box(a(0), a(1), a(2), a(3), a(4), fb);
  else if (op == "filled_box")
    filled_box(a(0), a(1), a(2), a(3), a(4), fb);
  else if (op == "line")
    line(a(0), a(1), a(2), a(3), a(4), fb);
  else if (op == "circle")
    circle(a(0), a(1), a(2), a(3), fb);
  else if (op == "ellipse")
    ellipse(a(0), a(1), a(2), a(3), a(4), fb);
  else if (op == "clear")
    clear(fb);
  else if (op == "blit_to")
    blit_to(fb);
  else if (op == "blit_from")
    blit_from(fb);
  else if (op == "putblit")
    putblit(a(0), a(1), w(2), fb);
  else if (op == "partial_blit")
    partial_blit(a(0), a(1), a(2), a(3), fb);
  else if (op == "put1")
    put1(a(0), a(1), w(2), B, fb);
  else if (op == "cel1")
    cel1(a(0), a(1), w(2), B, fb);
  else if (op == "inv1")
    inv1(a(0), a(1), w(2), B, fb);
  else if (op == "get1")
    get1(a(0), a(1), w(2), B, fb);
  else if (op == "sprite") {
    SPRITE& s = sprites[a(0)];
    s.free();
    if (!s.allocate(static_cast<std::uint8_t>(n.at(1)), static_cast<std::uint8_t>(n.at(2))))
      return false;
    std::copy(B, B + n.at(1) * n.at(2), s.spr);
  } else if (op == "block_put_sprite")
    sprites.at(a(0)).block_put_sprite(a(1), a(2), fb);
  else if (op == "cel_put_sprite")
    sprites.at(a(0)).cel_put_sprite(a(1), a(2), fb);
  else if (op == "inverse_put_sprite")
    sprites.at(a(0)).inverse_put_sprite(a(1), a(2), fb);
  else if (op == "get_sprite")
    sprites.at(a(0)).get_sprite(a(1), a(2), fb);
  else if (op == "screenshot")
    return pc::save_screenshot(last.c_str());
  else
    return false;
  return true;
}

void put(const void* data, std::size_t n) {
  std::fwrite(data, 1, n, stdout);
}

}  // namespace

int main() {
  std::string text;
  while (std::getline(std::cin, text)) {
    std::istringstream in(text);
    std::string op;
    if (!(in >> op)) continue;
    if (!run(op, in)) {
      std::fprintf(stderr, "reference: cannot run '%s'\n", text.c_str());
      return 2;
    }
  }
  put(F, sizeof F);
  put(pc::machine().screen(), kFrameBytes);
  put(B, sizeof B);
  put(P, sizeof P);
  put(pc::machine().vga().dac().data(), 768);
  const std::uint8_t mode = pc::machine().vga().mode();
  put(&mode, 1);
  put(points.data(), points.size());
  for (const auto& [k, s] : sprites) {
    put(s.spr, static_cast<std::size_t>(s.get_width()) * static_cast<std::size_t>(s.get_height()));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
