// RSD sprite sets to and from folders of numbered CEL, PNG, GIF or BMP pictures.
#include "tools/convert/sprite_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/file_set.h"
#include "base/quote.h"
#include "base/set_journal.h"
#include "formats/cel.h"
#include "formats/original.h"
#include "tools/convert/kit_files.h"
#include "tools/convert/pictures.h"

namespace celconv {
namespace {

namespace fs = std::filesystem;

const std::string kSpriteLimit = "an RSD sprite is at most 255 x 255 pixels";

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The sprite number of a name like 007.cel or 12.PNG.
std::optional<unsigned long> sprite_number(const std::string& filename) {
  // The first dot counts, so "007.old.cel" has the extension ".old.cel" and is passed over. At
  // most nine digits may stand before it, so the number fits even a 32-bit unsigned long and stoul
  // cannot throw.
  const std::string::size_type dot = filename.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 9) return std::nullopt;
  const std::string ext = lower(filename.substr(dot));
  if (ext != ".cel" && ext != ".png" && ext != ".gif" && ext != ".bmp") return std::nullopt;
  for (std::string::size_type i = 0; i < dot; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(filename[i]))) return std::nullopt;
  }
  return std::stoul(filename.substr(0, dot));
}

std::string numbered_name(std::size_t index, std::size_t count, const char* ext) {
  // The width comes from the highest index, not the count: 1000 sprites end at 999 and keep three
  // digits, while 1001 give every name four. `count` must be at least 1, since count - 1 would
  // wrap at 0.
  const int digits = std::max(3, static_cast<int>(std::to_string(count - 1).size()));
  char name[32];
  std::snprintf(name, sizeof name, "%0*zu%s", digits, index, ext);
  return name;
}

// Numbered pictures in `folder`, by file name.
std::map<std::string, unsigned long> numbered_files(const std::string& folder) {
  std::map<std::string, unsigned long> files;
  std::error_code ec;
  // The error_code forms of the constructor and of increment do not throw. A failure in either
  // ends the loop and is reported below it, so a partial listing is not returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string filename = it->path().filename().string();
    // The file name is the key, so two names for one number, such as 7.cel and 007.png, both stay
    // in the result for the callers to refuse.
    if (auto number = sprite_number(filename)) files[filename] = *number;
  }
  if (ec) fail_file_system(folder, "cannot be read: " + ec.message(), ec.value());
  return files;
}

Picture picture_of(const Sprite& sprite, const Palette& palette) {
  Picture p;
  p.width = sprite.width;
  p.height = sprite.height;
  p.palette = palette;
  p.pixels = sprite.pixels;
  return p;
}

// For a CEL this must come before sprite_of, which narrows the sides to a byte: a width of 256
// would turn into 0 there.
void check_sprite_size(const std::string& name, unsigned width, unsigned height) {
  if (width > kSpriteSide || height > kSpriteSide) {
    fail(name, "a " + std::to_string(width) + " x " + std::to_string(height) + " picture; " +
                   kSpriteLimit);
  }
}

Sprite sprite_of(const Picture& p) {
  return {p.width, p.height, p.pixels};
}

Sprite read_sprite(const std::string& name, ColourChoice choice, const Palette& palette,
                   std::uint64_t max_pixels, const Sprite* original,
                   const Palette* original_levels) {
  // A folder's pictures are files: a FIFO or device among them is refused
  // rather than waited on or read without end.
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fail_file_system(name, "is not a regular file");
  }
  // A CEL's indices are the kit's already, unless a palette is to be matched.
  if (!choice.palette && lower(fs::path(name).extension().string()) == ".cel") {
    const Picture p = read_cel(name, max_pixels);
    check_sprite_size(name, p.width, p.height);
    return sprite_of(p);
  }
  const formats::LoadedRaster raster =
      read_picture(name, kSpriteSide, kSpriteSide, kSpriteLimit, max_pixels);
  const formats::HeldOriginal held =
      original ? formats::HeldOriginal::of_sprite(*original, *original_levels)
               : formats::HeldOriginal();
  if (original) choice.original = &held.view();
  const Picture p = kit_picture(raster, name, choice, &palette, kSpriteLimit);
  return sprite_of(p);
}

// A set that a run ended mid-way left in `folder` is finished first, so
// that what is read or replaced there is a whole set.
void finish_interrupted_set(const std::string& folder) {
  base::Failure why;
  if (!base::finish_interrupted_set(folder, why)) {
    fail_file_system(folder, "cannot be used: " + why.text(), why.error_number());
  }
}

}  // namespace

void rsd_to_folder(const std::string& rsd, const std::string& folder, SpriteFiles kind,
                   const Palette& palette, const PictureLook& look, std::uint64_t max_pixels) {
  const std::vector<Sprite> sprites = read_rsd(rsd, max_pixels);
  const char* ext = kind == SpriteFiles::kCel ? ".cel" : ".png";
  std::set<std::string> names;
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    const Sprite& s = sprites[i];
    if (kind == SpriteFiles::kPng && (s.width == 0 || s.height == 0)) {
      fail(rsd, "sprite " + std::to_string(i) + " is " + std::to_string(s.width) + " x " +
                    std::to_string(s.height) +
                    " pixels; a PNG needs at least 1 x 1 (rsd-to-cels keeps empty sprites)");
    }
    names.insert(numbered_name(i, sprites.size(), ext));
  }

  finish_interrupted_set(folder);
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  bool created = false;
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) fail_file_system(folder, "is not a folder", ENOTDIR);
    for (const auto& [filename, number] : numbered_files(folder)) {
      if (!names.count(filename)) {
        fail_file_system(folder,
                         "already holds " + base::quote(filename) + ", which is not one of the " +
                             std::to_string(sprites.size()) +
                             " sprites of this set; empty the folder or choose another",
                         EEXIST);
      }
    }
  } else {
    // False with no error means that the folder appeared meanwhile.
    if (!fs::create_directory(folder, ec)) {
      const int error = ec ? ec.value() : EEXIST;
      fail_file_system(folder, "cannot be created: " + base::Failure::system(error).text(), error);
    }
    created = true;
  }

  // One set: every file is written beside its name first, and only when all
  // are complete are they renamed in, so that a failure anywhere leaves the
  // folder as it was. A name there that is a link is refused, never
  // written through.
  try {
    base::FileSet set;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      const std::string name = (fs::path(folder) / numbered_name(i, sprites.size(), ext)).string();
      const Picture p = picture_of(sprites[i], palette);
      const std::vector<std::uint8_t> bytes = kind == SpriteFiles::kCel
                                                  ? value_or_fail(name, formats::cel::encode(p))
                                                  : encode_picture(name, p, look);
      base::FileReplacement* member = set.add(name.c_str(), base::Target::kOwnEntry);
      if (member == nullptr) {
        fail_file_system(set.failed_target(), "cannot be written: " + set.reason(),
                         set.failure().error_number());
      }
      if (!member->write_all(bytes.data(), bytes.size())) {
        fail_file_system(name, "could not be written: " + member->reason(),
                         member->failure().error_number());
      }
    }
    if (!set.commit()) {
      fail_file_system(set.failed_target(), "could not be written: " + set.reason(),
                       set.failure().error_number());
    }
    if (!set.left_behind().empty()) {
      warn((fs::path(folder) / set.left_behind()).string(),
           "the new set is in place, but this hidden file of the run could not be removed (" +
               set.left_behind_failure().text() +
               "); the next rsd-to-cels, rsd-to-pngs or dir-to-rsd on the folder removes it");
    }
  } catch (const Failure&) {
    // A folder made for this run is taken away again; nothing went into it.
    if (created) fs::remove(folder, ec);
    throw;
  }
}

void folder_to_rsd(const std::string& folder, const std::string& rsd, const ColourChoice& choice,
                   const Palette& palette, std::uint64_t max_pixels,
                   const std::vector<Sprite>* originals, const Palette* original_levels) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fail_file_system(folder, "is not a folder", ec ? ec.value() : ENOTDIR);
  }
  finish_interrupted_set(folder);
  std::map<unsigned long, std::string> by_number;
  for (const auto& [filename, number] : numbered_files(folder)) {
    auto [it, added] = by_number.emplace(number, filename);
    if (!added) {
      fail(folder, "holds both " + base::quote(it->second) + " and " + base::quote(filename) +
                       " for sprite " + std::to_string(number));
    }
  }
  if (by_number.size() > formats::rsd::kMaxRecords) {
    fail(folder, "holds " + std::to_string(by_number.size()) +
                     " sprites; an RSD file holds at most " +
                     std::to_string(formats::rsd::kMaxRecords));
  }
  unsigned long expected = 0;
  for (const auto& [number, filename] : by_number) {
    if (number != expected) {
      fail(folder, "has no picture for sprite " + std::to_string(expected) +
                       " (sprites are numbered from 0 without gaps, as 000.cel or 000.png)");
    }
    ++expected;
  }

  std::vector<Sprite> sprites;
  for (const auto& [number, filename] : by_number) {
    // A picture past the original set's end is new: all of it is matched.
    const Sprite* original =
        originals && number < originals->size() ? &(*originals)[number] : nullptr;
    sprites.push_back(read_sprite((fs::path(folder) / filename).string(), choice, palette,
                                  max_pixels, original, original_levels));
  }
  write_rsd(rsd, sprites);
}

}  // namespace celconv
