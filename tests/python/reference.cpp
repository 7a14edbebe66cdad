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
//   save_CEL K PATH | load_CEL K PATH     sprite K (load_CEL makes it empty first)
//   save_RSD PATH | load_RSD N PATH       sprites 0..; load_RSD into N empty ones
//   PCX PATH TARGET [P] | load_PAL PATH | save_PAL PATH   P the palette
// Paths begin with '/'.
// Output: F, S, B and P, the DAC, the video mode, each result of point and
// of the file routines as two bytes little-endian, then each sprite's size
// word and pixels.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/devices.h"
#include "pc/machine.h"
#include "pc/run_ended.h"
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
std::vector<std::uint8_t> results;

void result(std::uint16_t v) {
  results.push_back(static_cast<std::uint8_t>(v));
  results.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The map's sprites 0..n-1 as one array, as the set routines take them, and
// back into the map afterwards.
std::vector<SPRITE> take_sprites() {
  std::vector<SPRITE> array;
  for (auto& [k, s] : sprites) array.push_back(std::move(s));
  sprites.clear();
  return array;
}
void give_back(std::vector<SPRITE>& array) {
  for (std::size_t i = 0; i < array.size(); ++i) sprites[static_cast<int>(i)] = std::move(array[i]);
}

// The module's tests make the same pattern.
void fill(std::uint8_t* bytes, std::size_t n, int seed, int modulus) {
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 31 + seed) % modulus);
}

// One line of the script: its numbers, and the one word it may carry
// besides (its target, what fill fills) and its path.
struct Call {
  std::vector<long> n;
  std::string word;
  std::string path;
  bool with_palette = false;  // PCX ... P

  i16 a(std::size_t i) const { return static_cast<i16>(n.at(i)); }
  u16 w(std::size_t i) const { return static_cast<u16>(n.at(i)); }
  std::uint8_t* fb() const { return word == "S" ? pc::machine().screen() : F; }
  const char* name() const { return path.c_str(); }
};

Call parse(const std::string& op, std::istringstream& in) {
  Call c;
  std::string token;
  while (in >> token) {
    if (token[0] == '/') {
      c.path = token;
    } else if (token == "P" && op == "PCX") {
      c.with_palette = true;
    } else if (token == "F" || token == "S" || token == "B" || token == "P") {
      c.word = token;
    } else {
      c.n.push_back(std::stol(token));
    }
  }
  return c;
}

using Routine = std::function<void(const Call&)>;

const std::map<std::string, Routine>& routines() {
  static const std::map<std::string, Routine> table = {
      {"reset", [](const Call&) { pc::machine().reset(); }},
      {"on", [](const Call&) { on(); }},
      {"off", [](const Call&) { off(); }},
      {"pal_set", [](const Call&) { pal_set(P); }},
      {"pal_get", [](const Call&) { pal_get(P); }},
      {"rgb", [](const Call& c) { rgb(c.a(0), c.a(1), c.a(2), c.a(3)); }},
      {"sum_to_grey",
       [](const Call& c) {
         pc::Registers regs;
         regs.ax = 0x101B;
         regs.bx = c.w(0);
         regs.cx = c.w(1);
         adapter::video_bios(regs);
       }},
      {"fill",
       [](const Call& c) {
         if (c.word == "F") fill(F, kFrameBytes, c.a(0), 251);
         if (c.word == "S") fill(pc::machine().screen(), kFrameBytes, c.a(0), 251);
         if (c.word == "B") fill(B, kBlockBytes, c.a(0), 251);
         if (c.word == "P") fill(P, 768, c.a(0), 64);
       }},
      {"dot", [](const Call& c) { dot(c.a(0), c.a(1), c.a(2), c.fb()); }},
      {"point", [](const Call& c) { result(point(c.a(0), c.a(1), c.fb())); }},
      {"hline", [](const Call& c) { hline(c.a(0), c.a(1), c.a(2), c.a(3), c.fb()); }},
      {"vline", [](const Call& c) { vline(c.a(0), c.a(1), c.a(2), c.a(3), c.fb()); }},
      {"fbox", [](const Call& c) { fbox(c.a(0), c.a(1), c.a(2), c.a(3), c.a(4), c.fb()); }},
      {"box", [](const Call& c) { box(c.a(0), c.a(1), c.a(2), c.a(3), c.a(4), c.fb()); }},
      {"filled_box",
       [](const Call& c) { filled_box(c.a(0), c.a(1), c.a(2), c.a(3), c.a(4), c.fb()); }},
      {"line", [](const Call& c) { line(c.a(0), c.a(1), c.a(2), c.a(3), c.a(4), c.fb()); }},
      {"circle", [](const Call& c) { circle(c.a(0), c.a(1), c.a(2), c.a(3), c.fb()); }},
      {"ellipse", [](const Call& c) { ellipse(c.a(0), c.a(1), c.a(2), c.a(3), c.a(4), c.fb()); }},
      {"clear", [](const Call& c) { clear(c.fb()); }},
      {"blit_to", [](const Call& c) { blit_to(c.fb()); }},
      {"blit_from", [](const Call& c) { blit_from(c.fb()); }},
      {"putblit", [](const Call& c) { putblit(c.a(0), c.a(1), c.w(2), c.fb()); }},
      {"partial_blit", [](const Call& c) { partial_blit(c.a(0), c.a(1), c.a(2), c.a(3), c.fb()); }},
      {"put1", [](const Call& c) { put1(c.a(0), c.a(1), c.w(2), B, c.fb()); }},
      {"cel1", [](const Call& c) { cel1(c.a(0), c.a(1), c.w(2), B, c.fb()); }},
      {"inv1", [](const Call& c) { inv1(c.a(0), c.a(1), c.w(2), B, c.fb()); }},
      {"get1", [](const Call& c) { get1(c.a(0), c.a(1), c.w(2), B, c.fb()); }},
      {"sprite",
       [](const Call& c) {
         SPRITE& s = sprites[c.a(0)];
         s.free();
         if (!s.allocate(static_cast<std::uint8_t>(c.n.at(1)),
                         static_cast<std::uint8_t>(c.n.at(2)))) {
           throw std::runtime_error("no block");
         }
         std::copy(B, B + c.n.at(1) * c.n.at(2), s.spr);
       }},
      {"block_put_sprite",
       [](const Call& c) { sprites.at(c.a(0)).block_put_sprite(c.a(1), c.a(2), c.fb()); }},
      {"cel_put_sprite",
       [](const Call& c) { sprites.at(c.a(0)).cel_put_sprite(c.a(1), c.a(2), c.fb()); }},
      {"inverse_put_sprite",
       [](const Call& c) { sprites.at(c.a(0)).inverse_put_sprite(c.a(1), c.a(2), c.fb()); }},
      {"get_sprite", [](const Call& c) { sprites.at(c.a(0)).get_sprite(c.a(1), c.a(2), c.fb()); }},
      {"screenshot",
       [](const Call& c) {
         if (!pc::save_screenshot(c.name())) throw std::runtime_error("no screenshot");
       }},
      {"save_CEL", [](const Call& c) { result(save_CEL(&sprites.at(c.a(0)), c.name())); }},
      {"load_CEL",
       [](const Call& c) {
         SPRITE& s = sprites[c.a(0)];
         s = SPRITE();
         result(load_CEL(&s, c.name()));
       }},
      {"save_RSD",
       [](const Call& c) {
         std::vector<SPRITE> array = take_sprites();
         result(save_RSD(array.data(), static_cast<i16>(array.size()), c.name()));
         give_back(array);
       }},
      {"load_RSD",
       [](const Call& c) {
         sprites.clear();
         std::vector<SPRITE> array(static_cast<std::size_t>(c.n.at(0)));
         result(load_RSD(array.data(), c.a(0), c.name()));
         give_back(array);
       }},
      {"PCX", [](const Call& c) { result(PCX(c.name(), c.fb(), c.with_palette ? P : nullptr)); }},
      {"load_PAL", [](const Call& c) { result(load_PAL(P, c.name())); }},
      {"save_PAL", [](const Call& c) { result(save_PAL(P, c.name())); }},
  };
  return table;
}

void put(const void* data, std::size_t n) {
  if (n > 0) std::fwrite(data, 1, n, stdout);
}

int run_calls() {
  std::string text;
  while (std::getline(std::cin, text)) {
    std::istringstream in(text);
    std::string op;
    if (!(in >> op)) continue;
    const auto routine = routines().find(op);
    try {
      if (routine == routines().end()) throw std::runtime_error("unknown call");
      routine->second(parse(op, in));
    } catch (const pc::RunEnded&) {
      throw;  // the machine's end of the run, as every program has it
    } catch (const std::exception& e) {
      std::fprintf(stderr, "reference: cannot run '%s': %s\n", text.c_str(), e.what());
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
  put(results.data(), results.size());
  for (const auto& [k, s] : sprites) {
    const std::uint8_t WxH[2] = {static_cast<std::uint8_t>(s.WxH),
                                 static_cast<std::uint8_t>(s.WxH >> 8)};
    put(WxH, 2);
    if (s.spr)
      put(s.spr,
          static_cast<std::size_t>(s.get_width()) * static_cast<std::size_t>(s.get_height()));
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main() {
  return pc::run_program(run_calls);
}
