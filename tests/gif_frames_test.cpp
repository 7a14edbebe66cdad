// GIFs of several image blocks, made by independent programs (Pillow,
// ImageMagick, giflib's gifbuild): each frame decoded against Pillow's
// frames pixel for pixel, the still a viewer shows against Pillow's last
// frame, and animations through sprite sets and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "formats/gif.h"
#include "formats/rsd.h"
#include "support/files.h"
#include "support/pillow.h"
#include "support/temp_dir.h"
#include "tools/convert/celconv.h"

namespace {

using formats::Raster;
using testsupport::Bytes;
using testsupport::pillow;
using testsupport::read_bytes;
using testsupport::shell;
using testsupport::TempDir;
using testsupport::write_bytes;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome celconv(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  base::MemoryStream out, err;
  const int status = celconv::run_celconv(argv, out.stream(), err.stream());
  return {status, out.text(), err.text()};
}

Bytes from_hex(const std::string& hex) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    b.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return b;
}

// Red, green, blue, alpha a pixel; a see-through pixel is all zero, since
// readers differ in the colour they leave under it.
Bytes shown(Bytes rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] == 0) rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
  }
  return rgba;
}

Bytes rgba_of(const Raster& r) {
  if (!r.indexed) return shown(r.pixels);
  Bytes out;
  for (std::uint8_t v : r.pixels) {
    for (int c = 0; c < 3; ++c) out.push_back(v < r.entries() ? r.colours[3 * v + c] : 0);
    out.push_back(v < r.alpha.size() ? r.alpha[v] : 255);
  }
  return shown(out);
}

// Pillow's frames, each converted to red, green, blue, alpha, and the
// delay it gives each.
struct PillowFrames {
  std::vector<Bytes> rgba;
  std::vector<unsigned> delays;
};

PillowFrames pillow_frames(const std::string& path) {
  const std::string out = pillow(R"(
from PIL import ImageSequence
im = Image.open(sys.argv[1])
for frame in ImageSequence.Iterator(im):
    print(frame.info.get('duration', 0), frame.convert('RGBA').tobytes().hex())
)",
                                 {path});
  PillowFrames f;
  std::istringstream lines(out);
  unsigned delay = 0;
  std::string hex;
  while (lines >> delay >> hex) {
    f.delays.push_back(delay);
    f.rgba.push_back(shown(from_hex(hex)));
  }
  return f;
}

// A gifbuild description of two blocks tiling a 16 x 32 screen, each with
// 256 colours of its own: together more than a table holds.
std::string tiles_of_many_colours() {
  std::mt19937 random(5);
  auto map = [&](const char* keyword) {
    std::string text = std::string(keyword) + "\n";
    for (int k = 0; k < 256; ++k) {
      text += "\trgb " + std::to_string(random() % 256) + " " + std::to_string(random() % 256) +
              " " + std::to_string(random() % 256) + "\n";
    }
    return text + "end\n";
  };
  auto raster = [] {
    std::string text;
    static const char* digits = "0123456789abcdef";
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int v = (y * 16 + x * 7) % 256;
        text += digits[v / 16];
        text += digits[v % 16];
      }
      text += "\n";
    }
    return text;
  };
  return "screen width 16\nscreen height 32\nscreen colors 256\nscreen background 0\n" +
         map("screen map") + "\nimage # 1\nimage left 0\nimage top 0\nimage bits 16 by 16 hex\n" +
         raster() + "\nimage # 2\nimage left 0\nimage top 16\n" + map("image map") +
         "image bits 16 by 16 hex\n" + raster();
}

// Two blocks tiling a 4 x 4 screen, the second with a table of its own
// that shares one colour with the screen's, the first with a transparent
// index, no delays, no looping.
const char* const kTilesOfTwoTables = R"(screen width 4
screen height 4
screen colors 4
screen background 1
screen map
	rgb 000 000 000 is 0
	rgb 255 000 000 is 1
	rgb 000 255 000 is 2
	rgb 000 000 255 is 3
end
graphics control
	disposal mode 0
	delay 0
	transparent index 2
end
image # 1
image left 0
image top 0
image bits 4 by 2
0123
3210
image # 2
image left 1
image top 2
image map
	rgb 010 020 030 is 0
	rgb 255 255 255 is 1
	rgb 000 255 000 is 2
	rgb 001 002 003 is 3
end
image bits 3 by 2
012
221
)";

// A screen drawn whole, a block over its middle to be put back as it was,
// and a last block in a corner: the middle shows the first block again.
const char* const kBlockPutBack = R"(screen width 4
screen height 4
screen colors 4
screen background 0
screen map
	rgb 000 000 000 is 0
	rgb 255 000 000 is 1
	rgb 000 255 000 is 2
	rgb 000 000 255 is 3
end
graphics control
	disposal mode 1
	delay 10
end
image # 1
image left 0
image top 0
image bits 4 by 4
0123
1230
2301
3012
graphics control
	disposal mode 3
	delay 20
end
image # 2
image left 1
image top 1
image bits 2 by 2
11
11
graphics control
	disposal mode 2
	delay 30
end
image # 3
image left 0
image top 0
image bits 1 by 1
2
)";

// Frames of 20 x 12 in a few colours, changing a little each time (so that
// writers crop the later ones to what changed).
const char* const kFrames = R"(
import random
random.seed(int(sys.argv[2]))
frames = []
for k in range(5):
    im = Image.new('RGB', (20, 12), (10, 20, 30))
    for i in range(20 + 10 * k):
        im.putpixel((random.randrange(20), random.randrange(12)),
                    random.choice([(255, 0, 0), (0, 255, 0), (0, 0, 255), (k * 40, 90, 0)]))
    frames.append(im)
)";

struct Case {
  const char* name;
  // Makes `out.gif` in the folder given as sys.argv[1] / $1.
  std::string pillow_script;  // run by Pillow with the folder and a seed
  std::string gifbuild_text;  // else a description for gifbuild
  std::string shell_line;     // else a shell line ($D the folder)
  bool still;                 // a viewer shows one picture
};

std::vector<Case> cases() {
  const std::string frames = kFrames;
  return {
      {"tiles of two tables", "", kTilesOfTwoTables, "", true},
      {"tiles whose tables pass 256 colours", "", tiles_of_many_colours(), "", true},
      {"a block put back as it was", "", kBlockPutBack, "", false},
      {"Pillow, cropped frames shown for their delays, looping",
       frames + "frames[0].save(sys.argv[1] + '/out.gif', save_all=True, append_images=frames[1:], "
                "duration=[100, 200, 50, 70, 30], loop=0)\n",
       "", "", false},
      {"Pillow, frames cleared to see-through",
       frames + "f = [x.convert('P', palette=Image.ADAPTIVE, colors=8) for x in frames]\n"
                "f[0].save(sys.argv[1] + '/out.gif', save_all=True, append_images=f[1:], "
                "duration=40, disposal=2, transparency=1, loop=0)\n",
       "", "", false},
      {"Pillow, frames put back as they were",
       frames + "frames[0].save(sys.argv[1] + '/out.gif', save_all=True, "
                "append_images=frames[1:], duration=60, disposal=3)\n",
       "", "", false},
      {"Pillow, whole frames without delays",
       frames + "frames[0].save(sys.argv[1] + '/out.gif', save_all=True, "
                "append_images=frames[1:])\n",
       "", "", false},
      {"ImageMagick, optimised layers",
       frames + "for k, f in enumerate(frames): f.save(sys.argv[1] + '/f%d.png' % k)\n", "",
       "convert -delay 10 $D/f0.png $D/f1.png $D/f2.png -delay 30 $D/f3.png $D/f4.png "
       "-layers Optimize $D/out.gif",
       false},
  };
}

std::string make(const Case& c, const TempDir& dir) {
  const std::string folder = dir / "";
  if (!c.pillow_script.empty()) pillow(c.pillow_script, {folder, "7"});
  if (!c.gifbuild_text.empty()) {
    const Bytes text(c.gifbuild_text.begin(), c.gifbuild_text.end());
    write_bytes(dir / "out.txt", text);
    EXPECT_TRUE(shell("gifbuild " + dir / "out.txt" + " > " + dir / "out.gif"));
  }
  if (!c.shell_line.empty()) {
    EXPECT_TRUE(shell("D=" + folder + "; " + c.shell_line));
  }
  return dir / "out.gif";
}

TEST(GifFrames, EachFrameAndTheStillAreWhatPillowShows) {
  if (!testsupport::have_pillow()) GTEST_SKIP() << "no Pillow";
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string gif = make(c, dir);
    const Bytes bytes = read_bytes(gif);
    const PillowFrames seen = pillow_frames(gif);
    ASSERT_GT(seen.rgba.size(), 1u);

    formats::Result<formats::gif::Animation> frames = formats::gif::decode_frames(bytes, 1 << 30);
    ASSERT_TRUE(frames) << frames.message();
    ASSERT_EQ(frames.value().frames.size(), seen.rgba.size());
    EXPECT_EQ(frames.value().delays_ms, seen.delays);
    for (std::size_t k = 0; k < seen.rgba.size(); ++k) {
      EXPECT_EQ(rgba_of(frames.value().frames[k]), seen.rgba[k]) << "frame " << k;
    }

    formats::Result<Raster> still = formats::gif::decode(bytes);
    ASSERT_TRUE(still) << still.message();
    EXPECT_EQ(rgba_of(still.value()), c.still ? seen.rgba.back() : seen.rgba.front());
    EXPECT_EQ(still.value().note.find("gif-to-rsd") != std::string::npos, !c.still)
        << still.value().note;
  }
}

TEST(GifFrames, BlocksOfOneTableKeepItsIndicesAndTablesPast256GiveColours) {
  TempDir dir;
  const Case two = cases()[0], many = cases()[1];
  const Raster a = formats::gif::decode(read_bytes(make(two, dir))).value();
  ASSERT_TRUE(a.indexed);
  // The screen's four entries as they are, then the four of the second
  // table: its green is the screen's entry 2, which stands for see-through.
  EXPECT_EQ(a.entries(), 4u + 4u);
  EXPECT_EQ(Bytes(a.colours.begin(), a.colours.begin() + 12),
            (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
  EXPECT_EQ(Bytes(a.pixels.begin(), a.pixels.begin() + 8), (Bytes{0, 1, 2, 3, 3, 2, 1, 0}));
  TempDir other;
  EXPECT_FALSE(formats::gif::decode(read_bytes(make(many, other))).value().indexed);
}

TEST(GifFrames, AnimationsGoToSetsAndBackExactlyWithTheirDelays) {
  if (!testsupport::have_pillow()) GTEST_SKIP() << "no Pillow";
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string gif = make(c, dir);
    const PillowFrames seen = pillow_frames(gif);
    const Outcome to_set = celconv({"gif-to-rsd", gif, dir / "a.rsd", "--nearest"});
    ASSERT_EQ(to_set.status, 0) << to_set.err;
    const auto sprites = formats::rsd::decode_sprites(read_bytes(dir / "a.rsd")).value();
    ASSERT_EQ(sprites.size(), seen.rgba.size());
    std::string delays;
    for (unsigned d : seen.delays) delays += std::to_string(d) + "\n";
    const Bytes delay_bytes = read_bytes(dir / "a.rsd.delays");
    EXPECT_EQ(std::string(delay_bytes.begin(), delay_bytes.end()), delays);

    ASSERT_EQ(celconv({"rsd-to-gif", dir / "a.rsd", dir / "b.gif"}).status, 0);
    EXPECT_EQ(pillow_frames(dir / "b.gif").delays, seen.delays);
    ASSERT_EQ(celconv({"gif-to-rsd", dir / "b.gif", dir / "c.rsd"}).status, 0);
    EXPECT_EQ(read_bytes(dir / "c.rsd"), read_bytes(dir / "a.rsd"));
    EXPECT_EQ(read_bytes(dir / "c.rsd.delays"), delay_bytes);
  }
}

// A set's delays file is read a line at a time: blank lines are passed over
// and the last line counts whether or not a newline ends it.
TEST(GifFrames, DelaysAreReadLineByLine) {
  if (!testsupport::have_pillow()) GTEST_SKIP() << "no Pillow";
  TempDir dir;
  write_bytes(dir / "two.rsd", formats::rsd::encode_sprites(
                                   std::vector<formats::rsd::Sprite>{{1, 1, {1}}, {1, 1, {2}}})
                                   .value());
  struct Case {
    Bytes delays;
    std::vector<unsigned> seen;
  };
  const Case cases[] = {
      {{'3', '0', '\n', '5', '0', '0'}, {30, 500}},
      {{'\n', '4', '0', '\n', '\n', '\n', '6', '0', '\n'}, {40, 60}},
  };
  for (const Case& c : cases) {
    write_bytes(dir / "two.rsd.delays", c.delays);
    ASSERT_EQ(celconv({"rsd-to-gif", dir / "two.rsd", dir / "out.gif"}).status, 0);
    EXPECT_EQ(pillow_frames(dir / "out.gif").delays, c.seen);
  }
}

TEST(GifFrames, RefusalsSayWhatHoldsNoMore) {
  if (!testsupport::have_pillow()) GTEST_SKIP() << "no Pillow";
  TempDir dir;
  pillow(R"(
big = Image.new('P', (256, 2))
big.save(sys.argv[1], save_all=True, append_images=[big.rotate(180)], duration=10)
small = [Image.new('P', (10, 10), k) for k in range(3)]
small[0].save(sys.argv[2], save_all=True, append_images=small[1:], duration=10)
)",
         {dir / "wide.gif", dir / "three.gif"});
  write_bytes(
      dir / "one.rsd",
      formats::rsd::encode_sprites(std::vector<formats::rsd::Sprite>{{2, 1, {1, 2}}}).value());
  write_bytes(dir / "one.rsd.delays", Bytes{'1', '0', '\n', '2', '0', '\n'});
  write_bytes(dir / "two.rsd", formats::rsd::encode_sprites(
                                   std::vector<formats::rsd::Sprite>{{1, 1, {1}}, {1, 1, {2}}})
                                   .value());
  write_bytes(dir / "two.rsd.delays", Bytes{'1', '0', '\n'});
  write_bytes(dir / "bad.rsd", read_bytes(dir / "one.rsd"));
  write_bytes(dir / "bad.rsd.delays", Bytes{'1', 'O', '\n'});
  struct Refusal {
    std::vector<std::string> args;
    std::string says;
  };
  const Refusal refusals[] = {
      {{"gif-to-rsd", dir / "wide.gif", dir / "out.rsd"},
       "frames of 256 x 2; an RSD sprite is at most 255 x 255 pixels"},
      {{"gif-to-rsd", dir / "three.gif", dir / "out.rsd", "--max-pixels", "299"},
       "a GIF of 3 frames of 10 x 10, 300 pixels in all; at most 299 are read"},
      {{"rsd-to-gif", dir / "one.rsd", dir / "out.gif"},
       "holds more delays than the set's 1 sprites"},
      {{"rsd-to-gif", dir / "two.rsd", dir / "out.gif"}, "holds 1 delays for a set of 2 sprites"},
      {{"rsd-to-gif", dir / "bad.rsd", dir / "out.gif"},
       "line 1 is not a delay in milliseconds (0 to 655350): 1O"},
  };
  for (const Refusal& r : refusals) {
    const Outcome o = celconv(r.args);
    EXPECT_EQ(o.status, 1) << r.says;
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.rsd"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.rsd.delays"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
  }
  // --delay stands for every frame, whatever the set's file says.
  ASSERT_EQ(celconv({"rsd-to-gif", dir / "one.rsd", dir / "out.gif", "--delay", "250"}).status, 0);
  EXPECT_EQ(pillow_frames(dir / "out.gif").delays, std::vector<unsigned>{250});
}

}  // namespace
