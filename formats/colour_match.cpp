#include "formats/colour_match.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "base/colour.h"
#include "base/mode13h.h"

namespace formats {
namespace {

using Rgb = std::uint32_t;  // red << 16 | green << 8 | blue, 8 bits each

using base::kPaletteBytes;
using base::kPaletteEntries;
using base::level_from_channel;

constexpr std::uint8_t kTransparentIndex = 0;
constexpr int kUnknown = -1;
constexpr int kAbsent = -2;

std::string hex_colour(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c));
  return text;
}

std::string at_text(std::size_t i, unsigned width) {
  // Appended a piece at a time: GCC 12's optimiser misreads "(" + a string
  // as an overlapping copy (-Wrestrict) in the Release build.
  std::string text = "(";
  text += std::to_string(i % width);
  text += ", ";
  text += std::to_string(i / width);
  text += ')';
  return text;
}

// 18 bits: the three 6-bit levels of an entry.
unsigned level_key(const std::uint8_t* levels) {
  return unsigned{levels[0]} << 12 | unsigned{levels[1]} << 6 | levels[2];
}

void levels_of(Rgb c, std::uint8_t* levels) {
  levels[0] = level_from_channel(static_cast<std::uint8_t>(c >> 16));
  levels[1] = level_from_channel(static_cast<std::uint8_t>(c >> 8));
  levels[2] = level_from_channel(static_cast<std::uint8_t>(c));
}

// An indexed palette's entry as the rule asks: the nearest level, or the
// top six bits (how the library reads a PCX's palette).
void entry_levels(Rgb c, LevelRule rule, std::uint8_t* levels) {
  if (rule == LevelRule::kNearest) return levels_of(c, levels);
  levels[0] = static_cast<std::uint8_t>(c >> 18 & 63);
  levels[1] = static_cast<std::uint8_t>(c >> 10 & 63);
  levels[2] = static_cast<std::uint8_t>(c >> 2 & 63);
}

// The pixels' colours and transparency, whatever the format gave.
struct Pixels {
  const formats::Raster& r;
  unsigned threshold = 1;  // alpha below it is transparent
  std::size_t count() const { return std::size_t{r.width} * r.height; }
  Rgb entry(unsigned k) const {
    if (3 * std::size_t{k} + 2 >= r.colours.size()) return 0;  // past the table: black
    const std::uint8_t* e = &r.colours[3 * std::size_t{k}];
    return Rgb{e[0]} << 16 | Rgb{e[1]} << 8 | e[2];
  }
  unsigned entry_alpha(unsigned k) const { return k < r.alpha.size() ? r.alpha[k] : 255; }
  bool entry_transparent(unsigned k) const { return entry_alpha(k) < threshold; }
  Rgb colour(std::size_t i) const {
    if (r.indexed) return entry(r.pixels[i]);
    const std::uint8_t* p = &r.pixels[4 * i];
    return Rgb{p[0]} << 16 | Rgb{p[1]} << 8 | p[2];
  }
  bool transparent(std::size_t i) const {
    return r.indexed ? entry_transparent(r.pixels[i]) : r.pixels[4 * i + 3] < threshold;
  }
};

// Four bytes of red, green, blue, alpha as one word, red lowest (one load
// on the machines the kit runs on).
std::uint32_t rgba_word(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

bool any_transparent(const Pixels& px) {
  if (px.r.indexed) {
    bool entry_clear[256] = {};
    bool some = false;
    for (unsigned k = 0; k < 256; ++k) some |= entry_clear[k] = px.entry_transparent(k);
    if (!some) return false;
    for (std::uint8_t v : px.r.pixels)
      if (entry_clear[v]) return true;
    return false;
  }
  // In blocks without a branch inside, which the compiler turns into vector
  // compares; the answer is known at the end of the first block with one.
  constexpr std::size_t kBlock = 64;
  const std::uint8_t* p = px.r.pixels.data();
  const std::size_t count = px.count();
  const std::uint32_t below = px.threshold << 24;
  std::size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    unsigned clear = 0;
    for (std::size_t j = 0; j < kBlock; ++j) clear |= rgba_word(p + 4 * (i + j)) < below;
    if (clear) return true;
  }
  for (; i < count; ++i)
    if (p[4 * i + 3] < px.threshold) return true;
  return false;
}

// Pixels whose alpha says partly transparent (0 < alpha < 255) yet not
// below the threshold: they are made opaque, which the user should hear of.
std::size_t made_opaque(const Pixels& px) {
  std::size_t n = 0;
  auto partly = [&](unsigned a) { return a >= px.threshold && a > 0 && a < 255; };
  if (px.r.indexed) {
    bool entry_partly[256];
    bool some = false;
    for (unsigned k = 0; k < 256; ++k) some |= entry_partly[k] = partly(px.entry_alpha(k));
    if (!some) return 0;
    for (std::uint8_t v : px.r.pixels) n += entry_partly[v];
    return n;
  }
  const std::uint8_t* p = px.r.pixels.data();
  for (std::size_t i = 0; i < px.count(); ++i) n += partly(p[4 * i + 3]);
  return n;
}

Error opaque_on_zero(std::size_t i, unsigned width, const std::string& how) {
  return Error{"the opaque pixel at " + at_text(i, width) + " " + how +
               " index 0, the kit's transparent colour, in a picture that has transparent "
               "pixels (--opaque-zero lets it)"};
}

// The colours of a picture as it is read, each numbered in the order it
// first shows up: an open-addressed table over the packed 24-bit colours,
// four times larger than the most colours it is asked to hold.
class FirstSeen {
 public:
  static constexpr int kFull = -1;
  explicit FirstSeen(std::size_t capacity) : capacity_(capacity) { keys_.fill(0); }

  // The colour's number (rgba_word without alpha), or kFull when it is new
  // and `capacity` colours are already held.
  int number(std::uint32_t c) {
    const std::uint32_t key = c | kHeld;
    for (std::uint32_t slot = (c * 0x9E3779B1u) >> (32 - kSlotBits);; slot = (slot + 1) & kMask) {
      if (keys_[slot] == key) return numbers_[slot];
      if (keys_[slot] != 0) continue;
      if (colours_.size() == capacity_) return kFull;
      keys_[slot] = key;
      numbers_[slot] = static_cast<std::uint8_t>(colours_.size());
      colours_.push_back(Rgb{c & 0xFF} << 16 | (c & 0xFF00) | c >> 16);
      return numbers_[slot];
    }
  }
  // Red << 16 | green << 8 | blue, by number.
  const std::vector<Rgb>& colours() const { return colours_; }

 private:
  static constexpr unsigned kSlotBits = 10;
  static constexpr std::uint32_t kMask = (1u << kSlotBits) - 1;
  static constexpr std::uint32_t kHeld = 1u << 24;
  std::size_t capacity_;
  std::array<std::uint32_t, 1u << kSlotBits> keys_;
  std::array<std::uint8_t, 1u << kSlotBits> numbers_;
  std::vector<Rgb> colours_;
};

// The lowest transparent entry that pixels use; the picture has some.
unsigned used_transparent_entry(const Pixels& px, const std::vector<std::uint8_t>& pixels) {
  bool used[256] = {};
  for (std::uint8_t v : pixels) used[v] = true;
  for (unsigned k = 0; k < 256; ++k)
    if (used[k] && px.entry_transparent(k)) return k;
  return kTransparentIndex;
}

// An indexed picture's indices as they are, but transparent entries' pixels
// on index 0 (in place): one table lookup a pixel. Editors put the
// transparent entry anywhere, so when it is not 0 it changes places with
// entry 0 (palette and pixels; the entry swapped is returned), unless opaque
// pixels may keep index 0 beside the transparent ones.
int clear_to_zero(const Pixels& px, bool opaque_zero, std::vector<std::uint8_t>& pixels,
                  Palette& palette) {
  std::uint8_t to[256];
  for (unsigned k = 0; k < 256; ++k)
    to[k] = px.entry_transparent(k) ? kTransparentIndex : static_cast<std::uint8_t>(k);
  int exchanged = -1;
  if (!opaque_zero && !px.entry_transparent(kTransparentIndex)) {
    const unsigned t = used_transparent_entry(px, pixels);
    to[kTransparentIndex] = static_cast<std::uint8_t>(t);
    std::swap_ranges(&palette[0], &palette[3], &palette[3 * t]);
    exchanged = static_cast<int>(t);
  }
  for (std::uint8_t& v : pixels) v = to[v];
  return exchanged;
}

// A picture of more than 256 8-bit colours given a palette of its distinct
// 6-bit levels, which is all a CEL keeps of them: the levels in increasing
// red, green, blue order, after an entry 0 kept for transparency when
// `clear`. The rule that brings a channel to its level is base/colour.h's.
std::optional<Error> own_levels(const Pixels& px, bool clear, std::string_view limit, Picture& p) {
  std::uint8_t level[256];
  for (unsigned c = 0; c < 256; ++c) level[c] = level_from_channel(static_cast<std::uint8_t>(c));
  const std::uint32_t below = px.threshold << 24;
  const std::uint8_t* in = px.r.pixels.data();
  auto key_of = [&](std::uint32_t w) {
    return unsigned{level[w & 0xFF]} << 12 | unsigned{level[w >> 8 & 0xFF]} << 6 |
           level[w >> 16 & 0xFF];
  };
  const unsigned first = clear ? 1 : 0;
  std::vector<std::uint8_t> seen(1u << 18, 0);
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < px.count(); ++i) {
    const std::uint32_t w = rgba_word(in + 4 * i);
    if (clear && w < below) continue;
    std::uint8_t& s = seen[key_of(w)];
    if (s) continue;
    s = 1;
    if (++distinct > kPaletteEntries - first) {
      return Error{clear ? "more than 255 colours besides the transparent pixels, which take "
                           "entry 0; " +
                               std::string(limit)
                         : "more than 256 colours; " + std::string(limit)};
    }
  }
  unsigned next = first;
  for (unsigned key = 0; key < (1u << 18); ++key) {
    if (!seen[key]) continue;
    seen[key] = static_cast<std::uint8_t>(next);
    p.palette[3 * next] = static_cast<std::uint8_t>(key >> 12);
    p.palette[3 * next + 1] = static_cast<std::uint8_t>(key >> 6 & 63);
    p.palette[3 * next + 2] = static_cast<std::uint8_t>(key & 63);
    ++next;
  }
  std::uint8_t* out = p.pixels.data();
  for (std::size_t i = 0; i < px.count(); ++i) {
    const std::uint32_t w = rgba_word(in + 4 * i);
    out[i] = clear && w < below ? kTransparentIndex : seen[key_of(w)];
  }
  return std::nullopt;
}

// The picture's own palette: an indexed picture's, or one of its colours in
// increasing order (after an entry 0 kept for transparency, if it has any).
// An indexed picture's pixels are taken from `own` when given (the raster's
// own, no longer needed), copied otherwise.
Result<Picture> own_palette(const Pixels& px, std::vector<std::uint8_t>* own, bool clear,
                            bool opaque_zero, LevelRule rule, std::string_view limit,
                            int& exchanged) {
  const formats::Raster& r = px.r;
  Picture p;
  p.width = r.width;
  p.height = r.height;
  if (r.indexed) {
    for (unsigned k = 0; k < kPaletteEntries; ++k) {
      entry_levels(px.entry(k), rule, &p.palette[3 * k]);
    }
    if (own) {
      p.pixels = std::move(*own);
    } else {
      p.pixels = r.pixels;
    }
    if (clear) exchanged = clear_to_zero(px, opaque_zero, p.pixels, p.palette);
    return p;
  }
  // Each pixel first gets its colour's number (transparent ones kNone),
  // then, once the colours are sorted, its entry.
  constexpr std::uint8_t kNone = 255;
  const unsigned first = clear ? 1 : 0;
  FirstSeen seen(kPaletteEntries - first);
  p.pixels.resize(px.count());
  std::uint8_t* out = p.pixels.data();
  const std::uint8_t* in = r.pixels.data();
  std::uint32_t last = ~0u;  // no colour: the cache of runs of one colour
  std::uint8_t last_number = 0;
  const std::uint32_t below = px.threshold << 24;
  for (std::size_t i = 0; i < px.count(); ++i) {
    const std::uint32_t w = rgba_word(in + 4 * i);
    if (clear && w < below) {
      out[i] = kNone;
      continue;
    }
    const std::uint32_t c = w & 0xFFFFFF;
    if (c != last) {
      const int n = seen.number(c);
      if (n == FirstSeen::kFull) {
        // More 8-bit colours than entries may still be few enough levels.
        if (auto e = own_levels(px, clear, limit, p)) return *e;
        return p;
      }
      last = c;
      last_number = static_cast<std::uint8_t>(n);
    }
    out[i] = last_number;
  }
  const std::vector<Rgb>& colours = seen.colours();
  std::uint8_t by_rank[256];
  for (unsigned k = 0; k < colours.size(); ++k) by_rank[k] = static_cast<std::uint8_t>(k);
  std::sort(by_rank, by_rank + colours.size(),
            [&](std::uint8_t a, std::uint8_t b) { return colours[a] < colours[b]; });
  std::uint8_t entry[256] = {};  // kNone's entry is 0, the transparent one
  for (unsigned k = 0; k < colours.size(); ++k) {
    entry[by_rank[k]] = static_cast<std::uint8_t>(k + first);
    levels_of(colours[by_rank[k]], &p.palette[3 * (k + first)]);
  }
  for (std::size_t i = 0; i < px.count(); ++i) out[i] = entry[out[i]];
  return p;
}

// Finds colours in the target palette, remembering each answer.
class TargetLookup {
 public:
  TargetLookup(const Palette& target, std::span<const std::uint8_t> colours8, bool avoid_zero)
      : target_(target),
        colours8_(colours8),
        avoid_zero_(avoid_zero),
        exact_(1u << 18, kAbsent),
        nearest_(1u << 18, kUnknown) {
    // The first entry of each colour; entry 0 only when nothing else shows it.
    for (int k = kPaletteEntries - 1; k >= 0; --k) {
      const std::size_t at = 3 * static_cast<std::size_t>(k);
      ++shown_by_levels_[level_key(&target_[at])];
      if (avoid_zero_ && k == 0 && exact_[level_key(&target_[0])] != kAbsent) continue;
      exact_[level_key(&target_[at])] = k;
    }
    for (int k = static_cast<int>(entries8()) - 1; k >= 0; --k) {
      const Rgb c = colour8(static_cast<unsigned>(k));
      ++shown_by8_[c];
      if (avoid_zero_ && k == 0 && exact8_.count(c)) continue;
      exact8_[c] = k;
    }
  }
  // Whether the first-entry rule chose among several entries for this
  // colour, found by its 8-bit colour or by its levels.
  bool several8(Rgb c) const {
    const auto at = shown_by8_.find(c);
    return at != shown_by8_.end() && at->second > 1;
  }
  bool several(unsigned key) const { return shown_by_levels_[key] > 1; }
  // Every entry that shows the colour, as the rule that found it compares.
  std::vector<std::uint8_t> entries_showing(Rgb c, bool by8) const {
    std::uint8_t levels[3];
    levels_of(c, levels);
    std::vector<std::uint8_t> entries;
    for (unsigned k = 0; k < kPaletteEntries; ++k) {
      const bool same =
          by8 ? k < entries8() && colour8(k) == c : std::equal(levels, levels + 3, &target_[3 * k]);
      if (same) entries.push_back(static_cast<std::uint8_t>(k));
    }
    return entries;
  }
  const Palette& palette() const { return target_; }
  int exact(unsigned key) const { return exact_[key]; }
  // The entry of exactly this 8-bit colour, among those the palette gave as such.
  int exact8(Rgb c) const {
    const auto at = exact8_.find(c);
    return at == exact8_.end() ? kAbsent : at->second;
  }
  // Whether entry v shows the colour c (8-bit) or its levels.
  bool shows(unsigned v, Rgb c, const std::uint8_t* levels) const {
    if (v < entries8()) return colour8(v) == c;
    return std::equal(levels, levels + 3, &target_[3 * v]);
  }
  int nearest(const std::uint8_t* levels) {
    int& known = nearest_[level_key(levels)];
    if (known != kUnknown) return known;
    unsigned best = ~0u;
    for (unsigned k = avoid_zero_ ? 1 : 0; k < kPaletteEntries; ++k) {
      const unsigned d = colour_distance(levels, &target_[3 * k]);
      if (d < best) best = d, known = static_cast<int>(k);
    }
    return known;
  }

 private:
  std::size_t entries8() const { return std::min<std::size_t>(colours8_.size() / 3, 256); }
  Rgb colour8(unsigned k) const {
    const std::uint8_t* e = &colours8_[3 * std::size_t{k}];
    return Rgb{e[0]} << 16 | Rgb{e[1]} << 8 | e[2];
  }

  const Palette& target_;
  std::span<const std::uint8_t> colours8_;
  bool avoid_zero_;
  std::unordered_map<Rgb, int> exact8_;
  std::unordered_map<Rgb, int> shown_by8_;
  std::vector<std::uint16_t> shown_by_levels_ = std::vector<std::uint16_t>(1u << 18, 0);
  std::vector<int> exact_;
  std::vector<int> nearest_;
};

Rgb rgb_of(const std::uint8_t* e) {
  return Rgb{e[0]} << 16 | Rgb{e[1]} << 8 | e[2];
}

// The original's index at (x, y) when the pixel there still shows the
// original's colour and the target shows it at that index too; otherwise
// kAbsent, and the pixel is an edited one.
int original_index(const Original* o, const TargetLookup& lookup, unsigned x, unsigned y, Rgb c) {
  if (o == nullptr || x >= o->width || y >= o->height) return kAbsent;
  const std::size_t at = std::size_t{y} * o->width + x;
  if (at >= o->pixels.size() || (!o->present.empty() && !o->present[at])) return kAbsent;
  const unsigned v = o->pixels[at];
  if (rgb_of(&o->colours8[3 * v]) != c) return kAbsent;
  std::uint8_t levels[3];
  levels_of(c, levels);
  return lookup.shows(v, c, levels) ? static_cast<int>(v) : kAbsent;
}

// The choices the first-entry rule made among duplicate colours, counted
// by colour.
class Choices {
 public:
  explicit Choices(const TargetLookup& lookup) : lookup_(lookup) {}
  // The choice's number, to count further pixels of the colour with.
  std::size_t note(Rgb c, bool by8, int took) {
    const auto [at, added] = numbers_.emplace(c, choices_.size());
    if (added)
      choices_.push_back({c, lookup_.entries_showing(c, by8), static_cast<std::uint8_t>(took), 0});
    ++choices_[at->second].pixels;
    return at->second;
  }
  void count(std::size_t number) { ++choices_[number].pixels; }
  std::vector<Choice> by_colour() {
    std::sort(choices_.begin(), choices_.end(),
              [](const Choice& a, const Choice& b) { return a.colour < b.colour; });
    return std::move(choices_);
  }

 private:
  const TargetLookup& lookup_;
  std::unordered_map<Rgb, std::size_t> numbers_;
  std::vector<Choice> choices_;
};

Result<Matched> into_target(const Pixels& px, const MatchRules& rules, bool clear) {
  const formats::Raster& r = px.r;
  const bool avoid_zero = clear && !rules.opaque_zero;
  TargetLookup lookup(*rules.target, rules.target_colours, avoid_zero);
  Choices choices(lookup);
  Matched m;
  m.picture.width = r.width;
  m.picture.height = r.height;
  m.picture.palette = *rules.target;
  m.picture.pixels.resize(px.count());

  // An indexed picture is matched once for each of its entries.
  constexpr std::size_t kNoChoice = ~std::size_t{0};
  std::vector<int> by_entry(r.indexed ? kPaletteEntries : 0, kUnknown);
  std::vector<bool> entry_moved(by_entry.size(), false);
  std::vector<std::size_t> entry_choice(by_entry.size(), kNoChoice);
  std::size_t i = 0;
  for (unsigned y = 0; y < r.height; ++y) {
    for (unsigned x = 0; x < r.width; ++x, ++i) {
      if (px.transparent(i)) {
        m.picture.pixels[i] = kTransparentIndex;
        continue;
      }
      if (rules.original) {
        const int kept = original_index(rules.original, lookup, x, y, px.colour(i));
        if (kept != kAbsent) {
          m.picture.pixels[i] = static_cast<std::uint8_t>(kept);
          continue;
        }
      }
      int* cached = r.indexed ? &by_entry[r.pixels[i]] : nullptr;
      if (cached && *cached >= 0) {
        m.picture.pixels[i] = static_cast<std::uint8_t>(*cached);
        m.moved += entry_moved[r.pixels[i]];
        if (entry_choice[r.pixels[i]] != kNoChoice) choices.count(entry_choice[r.pixels[i]]);
        continue;
      }
      const Rgb c = px.colour(i);
      std::uint8_t levels[3];
      levels_of(c, levels);
      int index = kAbsent;
      bool moved = false;
      if (r.indexed) {
        const unsigned v = r.pixels[i];
        const bool shows = lookup.shows(v, c, levels);
        if (rules.trust_indices || (shows && !(avoid_zero && v == 0))) index = static_cast<int>(v);
      }
      // The colour as the palette gave it first, then its levels; the first
      // entry of the colour, which may be one of several.
      bool by8 = false, chose = false;
      if (index == kAbsent) {
        index = lookup.exact8(c);
        by8 = index != kAbsent;
        chose = by8 && lookup.several8(c);
      }
      if (index == kAbsent) {
        index = lookup.exact(level_key(levels));
        chose = index != kAbsent && lookup.several(level_key(levels));
      }
      if (index == kAbsent) {
        if (!rules.nearest) {
          return Error{"the colour " + hex_colour(c) + " at " + at_text(i, r.width) +
                       " is not in the palette (--nearest takes the nearest colour instead)"};
        }
        index = lookup.nearest(levels);
        moved = true;
      }
      if (index == kTransparentIndex && avoid_zero) {
        if (!rules.nearest) return opaque_on_zero(i, r.width, "takes");
        index = lookup.nearest(levels);
        moved = true;
        chose = false;
      }
      m.picture.pixels[i] = static_cast<std::uint8_t>(index);
      m.moved += moved;
      const std::size_t choice = chose ? choices.note(c, by8, index) : kNoChoice;
      if (cached) {
        *cached = index;
        entry_moved[r.pixels[i]] = moved;
        entry_choice[r.pixels[i]] = choice;
      }
    }
  }
  m.choices = choices.by_colour();
  return m;
}

}  // namespace

Result<ExactColours> exact_colours(const formats::Raster& raster, std::string_view limit) {
  const Pixels px{raster};
  std::vector<std::uint64_t> seen((1u << 24) / 64);
  std::vector<Rgb> colours;
  for (std::size_t i = 0; i < px.count(); ++i) {
    const Rgb c = px.colour(i);
    std::uint64_t& word = seen[c >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (c & 63);
    if (word & bit) continue;
    word |= bit;
    if (colours.size() == kPaletteEntries) {
      // More 8-bit colours than entries: their 6-bit levels may still fit.
      Picture p;
      p.pixels.resize(px.count());
      if (raster.indexed) return Error{"more than 256 colours; " + std::string(limit)};
      if (auto e = own_levels(px, false, limit, p)) return *e;
      ExactColours levels;
      levels.pixels = std::move(p.pixels);
      for (std::size_t k = 0; k < kPaletteBytes; ++k) {
        levels.levels8[k] = base::channel_from_level(p.palette[k]);
      }
      return levels;
    }
    colours.push_back(c);
  }
  std::sort(colours.begin(), colours.end());
  ExactColours e;
  for (std::size_t k = 0; k < colours.size(); ++k) {
    e.levels8[3 * k] = static_cast<std::uint8_t>(colours[k] >> 16);
    e.levels8[3 * k + 1] = static_cast<std::uint8_t>(colours[k] >> 8);
    e.levels8[3 * k + 2] = static_cast<std::uint8_t>(colours[k]);
  }
  e.pixels.resize(px.count());
  for (std::size_t i = 0; i < px.count(); ++i) {
    const auto at = std::lower_bound(colours.begin(), colours.end(), px.colour(i));
    e.pixels[i] = static_cast<std::uint8_t>(at - colours.begin());
  }
  return e;
}

unsigned colour_distance(const std::uint8_t* a, const std::uint8_t* b) {
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return static_cast<unsigned>(2 * dr * dr + 4 * dg * dg + 3 * db * db);
}

namespace {

Result<Matched> match(const formats::Raster& raster, std::vector<std::uint8_t>* own,
                      const MatchRules& rules, std::string_view limit) {
  const Pixels px{raster, std::min(rules.alpha_threshold, 255u)};
  const bool clear = any_transparent(px);
  const std::size_t partly = made_opaque(px);
  if (rules.target) {
    Result<Matched> m = into_target(px, rules, clear);
    if (m) m.value().made_opaque = partly;
    return m;
  }
  Matched m;
  Result<Picture> own_picture =
      own_palette(px, own, clear, rules.opaque_zero, rules.levels, limit, m.exchanged);
  if (!own_picture) return Error{own_picture.message()};
  m.picture = std::move(own_picture).value();
  m.made_opaque = partly;
  return m;
}

}  // namespace

Result<Matched> match_colours(const formats::Raster& raster, const MatchRules& rules,
                              std::string_view limit) {
  return match(raster, nullptr, rules, limit);
}

Result<Matched> match_colours(formats::Raster&& raster, const MatchRules& rules,
                              std::string_view limit) {
  return match(raster, &raster.pixels, rules, limit);
}

}  // namespace formats
