/*
 * Converts between one sheet picture and a list of separate cells, and between frame positions and
 * their text form. A sheet is cut either on a regular grid or at the rectangles of a parsed frame
 * list; in the other direction, cells are laid out on a grid while a matching list of frames is
 * computed. Both halves of that second path take their grid from layout_of, so they agree only
 * when given the same cells and the same requested columns. Pixels are one byte each, stored row
 * by row without padding, and are copied a row at a time. Trimming, where wanted, has to come
 * before layout, because it changes the cell sizes.
 */
#include "tools/convert/sheets.h"

#include <algorithm>
#include <cstring>

#include "base/quote.h"
#include "formats/rsd.h"

namespace celconv {
namespace {

constexpr unsigned kDefaultColumns = 16;
constexpr const char* kFrameListHeading =
    "# celconv frame list: one sprite a line, name x y width height (pixels)";

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// How lay_out_sheet places the cells: as many to a row, each as large.
struct Layout {
  unsigned columns = 0, cell_width = 0, cell_height = 0;
};

// The largest width and the largest height may come from different cells: 10 x 40 and 30 x 20 give
// cells of 30 x 40. With no cells, columns is 0, so callers must not divide by it then.
Layout layout_of(const std::vector<Cell>& cells, unsigned columns) {
  Layout l;
  for (const Cell& c : cells) {
    l.cell_width = std::max(l.cell_width, c.width);
    l.cell_height = std::max(l.cell_height, c.height);
  }
  if (columns == 0)
    columns = static_cast<unsigned>(std::min<std::size_t>(cells.size(), kDefaultColumns));
  // A request for more columns than cells is cut down, so 5 cells at 8 columns make a sheet 5 wide
  // with no empty columns.
  l.columns = static_cast<unsigned>(std::min<std::size_t>(columns, cells.size()));
  return l;
}

// 000, 001, ...: as many digits as the last number needs, at least 3, as
// rsd-to-cels names its files.
std::string frame_name(std::size_t index, std::size_t count) {
  // `count` must be at least 1. With 1000 frames the last is 999 and three digits do; with 1001
  // the last is 1000, so index 7 becomes "0007".
  const std::string number = std::to_string(index);
  const std::size_t digits = std::max<std::size_t>(3, std::to_string(count - 1).size());
  return std::string(digits - std::min(digits, number.size()), '0') + number;
}

// Carriage return counts as blank, so lists with CR LF line ends parse the same way.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The fields are views into `line` and last only as long as its text. None is ever empty, which
// lets parse_frame_list call front() on the first.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A whole number of at most 9 digits (anything larger lies past any sheet).
bool whole_number(std::string_view text, unsigned& value) {
  // Nine digits reach at most 999,999,999, which fits a 32-bit unsigned, so the loop cannot
  // overflow. On a false return `value` may hold a partial number.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Text from a file in a message, always in quotes (base/quote.h).
std::string quoted(const std::string& text) {
  // The quotes are added only when base::quote returned text that does not already begin with a
  // quote or a '$'.
  const std::string q = base::quote(text);
  return q.empty() || q.front() == '\'' || q.front() == '$' ? q : "'" + q + "'";
}

std::string line_text(std::size_t line) {
  return "line " + std::to_string(line);
}

}  // namespace

bool parse_grid(const std::string& text, unsigned& width, unsigned& height) {
  const std::string::size_type x = text.find_first_of("xX");
  // These bounds leave one to five digits on each side, so stoul below can neither meet an empty
  // string nor overflow. For "16x24", x is 2 and size minus x is 3. A second 'x' ends up in the
  // height and fails the digit test.
  if (x == std::string::npos || x == 0 || x + 1 == text.size() || x > 5 || text.size() - x > 6) {
    return false;
  }
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(w) || !digits(h)) return false;
  width = static_cast<unsigned>(std::stoul(w));
  height = static_cast<unsigned>(std::stoul(h));
  return width > 0 && height > 0;
}

// Both cell sides must be non-zero, since the first test divides by them; parse_grid accepts no
// zero side.
std::vector<Cell> cut_sheet(const Picture& sheet, unsigned cell_width, unsigned cell_height,
                            std::size_t count, const std::string& name) {
  if (sheet.width % cell_width != 0 || sheet.height % cell_height != 0) {
    fail(name, "a " + size_text(sheet.width, sheet.height) +
                   " sheet does not divide into cells of " + size_text(cell_width, cell_height) +
                   "; its width and height must be whole multiples of the grid's");
  }
  const unsigned columns = sheet.width / cell_width;
  const std::size_t cells = std::size_t{columns} * (sheet.height / cell_height);
  if (count > cells) {
    fail(name, "--count " + std::to_string(count) + " asks for more cells than the sheet's " +
                   std::to_string(cells));
  }
  // Resolved after the check above, which a count of 0 always passes.
  if (count == 0) count = cells;
  std::vector<Cell> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    Cell& c = out[n];
    c.width = cell_width;
    c.height = cell_height;
    c.pixels.resize(std::size_t{cell_width} * cell_height);
    // With 4 columns of 16 x 24 cells, cell 5 is column 1, row 1, so its corner is at 16, 24.
    const std::size_t x0 = (n % columns) * cell_width;
    const std::size_t y0 = (n / columns) * cell_height;
    for (unsigned y = 0; y < cell_height; ++y) {
      std::memcpy(c.pixels.data() + std::size_t{y} * cell_width,
                  sheet.pixels.data() + (y0 + y) * sheet.width + x0, cell_width);
    }
  }
  return out;
}

Picture lay_out_sheet(const std::vector<Cell>& cells, unsigned requested_columns,
                      const Palette& palette, const std::string& name) {
  // Refused before the layout is used, because the row count below divides by the number of
  // columns.
  if (cells.empty()) fail(name, "holds no sprites; a sheet needs at least one");
  const Layout layout = layout_of(cells, requested_columns);
  const unsigned cell_width = layout.cell_width, cell_height = layout.cell_height;
  const unsigned columns = layout.columns;
  if (cell_width == 0 || cell_height == 0) {
    fail(name, "holds only empty sprites; a sheet needs at least one pixel");
  }
  // Rounds up so that a part-filled last row still gets its space: 20 cells in 16 columns give (20
  // + 15) / 16 = 2 rows.
  const std::size_t rows = (cells.size() + columns - 1) / columns;
  Picture p;
  p.width = columns * cell_width;
  p.height = static_cast<unsigned>(rows * cell_height);
  p.palette = palette;
  // Colour 0 everywhere first; the copies below cover only each sprite's own area.
  p.pixels.assign(std::size_t{p.width} * p.height, 0);
  for (std::size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    // A sprite with no pixels leaves its cell empty; it has no rows to copy
    // (and its pixels no storage to copy from).
    if (c.width == 0 || c.height == 0) continue;
    const std::size_t x0 = (n % columns) * cell_width;
    const std::size_t y0 = (n / columns) * cell_height;
    for (unsigned y = 0; y < c.height; ++y) {
      // The two strides differ: the sheet advances by its full width, the sprite by its own.
      std::memcpy(p.pixels.data() + (y0 + y) * p.width + x0,
                  c.pixels.data() + std::size_t{y} * c.width, c.width);
    }
  }
  return p;
}

// An empty set gives an empty list, as the loop with its divisions never runs.
std::vector<Frame> sheet_frames(const std::vector<Cell>& cells, unsigned columns) {
  const Layout layout = layout_of(cells, columns);
  std::vector<Frame> frames;
  for (std::size_t n = 0; n < cells.size(); ++n) {
    Frame f;
    f.name = frame_name(n, cells.size());
    f.x = static_cast<unsigned>((n % layout.columns) * layout.cell_width);
    f.y = static_cast<unsigned>((n / layout.columns) * layout.cell_height);
    // The sprite's own size, not the cell's, so that cut_frames gives back the sprite without the
    // padding around it.
    f.width = cells[n].width;
    f.height = cells[n].height;
    frames.push_back(std::move(f));
  }
  return frames;
}

// The heading begins with '#', so parse_frame_list skips it. Names are written as they are and
// must hold no blanks, or the line would split into more than five fields; those from frame_name
// are digits only.
std::string frame_list_text(const std::vector<Frame>& frames) {
  std::string text = std::string(kFrameListHeading) + "\n";
  for (const Frame& f : frames) {
    text += f.name + " " + std::to_string(f.x) + " " + std::to_string(f.y) + " " +
            std::to_string(f.width) + " " + std::to_string(f.height) + "\n";
  }
  return text;
}

std::vector<Frame> parse_frame_list(std::string_view text, const std::string& name) {
  std::vector<Frame> frames;
  std::size_t line_number = 0;
  while (!text.empty()) {
    // Without a final newline, find returns npos and the minimum takes the rest of the text as the
    // last line. The same kind of clamp below keeps remove_prefix within the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Skipped lines count too, so the number in a message matches what an editor shows.
    ++line_number;
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.empty() || fields[0].front() == '#') continue;
    Frame f;
    if (fields.size() != 5 || !whole_number(fields[1], f.x) || !whole_number(fields[2], f.y) ||
        !whole_number(fields[3], f.width) || !whole_number(fields[4], f.height)) {
      fail(name, line_text(line_number) + " is not a frame (name x y width height, whole " +
                     "numbers of pixels): " + quoted(std::string(line)));
    }
    // Only the sides are limited here; x and y can be judged only against a sheet, which
    // cut_frames does.
    if (f.width > formats::rsd::kLargestSide || f.height > formats::rsd::kLargestSide) {
      fail(name, line_text(line_number) + ": a " + size_text(f.width, f.height) +
                     " frame; an RSD sprite is at most 255 x 255 pixels");
    }
    // Tested before the frame is added, so a list of exactly kMaxRecords passes and one more frame
    // is refused.
    if (frames.size() == formats::rsd::kMaxRecords) {
      fail(name, "holds more than " + std::to_string(formats::rsd::kMaxRecords) +
                     " frames; an RSD file holds at most " +
                     std::to_string(formats::rsd::kMaxRecords) + " sprites");
    }
    f.name = std::string(fields[0]);
    f.line = line_number;
    frames.push_back(std::move(f));
  }
  if (frames.empty()) fail(name, "holds no frames; a set needs at least one");
  return frames;
}

std::vector<Cell> cut_frames(const Picture& sheet, const std::vector<Frame>& frames,
                             std::size_t count, const std::string& name) {
  if (count > frames.size()) {
    fail(name, "--count " + std::to_string(count) + " asks for more frames than the list's " +
                   std::to_string(frames.size()));
  }
  if (count == 0) count = frames.size();
  std::vector<Cell> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    const Frame& f = frames[n];
    // The sums are made in std::size_t, and a frame may touch the edge: on a sheet 64 wide, x 48
    // with width 16 fits, width 17 does not. This check is what keeps the row copies below inside
    // the sheet's pixels.
    if (std::size_t{f.x} + f.width > sheet.width || std::size_t{f.y} + f.height > sheet.height) {
      fail(name, line_text(f.line) + ": frame " + quoted(f.name) + " (" +
                     size_text(f.width, f.height) + " at " + std::to_string(f.x) + ", " +
                     std::to_string(f.y) + ") reaches past the " +
                     size_text(sheet.width, sheet.height) + " sheet");
    }
    Cell& c = out[n];
    c.width = f.width;
    c.height = f.height;
    c.pixels.resize(std::size_t{f.width} * f.height);
    if (c.pixels.empty()) continue;  // a zero-sided sprite: no rows to copy
    for (unsigned y = 0; y < f.height; ++y) {
      std::memcpy(c.pixels.data() + std::size_t{y} * f.width,
                  sheet.pixels.data() + (std::size_t{f.y} + y) * sheet.width + f.x, f.width);
    }
  }
  return out;
}

// Works in place and drops the offset of the cut, so a trimmed sprite no longer tells where it lay
// in its cell.
void trim_cells(std::vector<Cell>& cells) {
  auto opaque = [](std::uint8_t v) { return v != 0; };
  for (Cell& c : cells) {
    // The box is half-open, with right and bottom one past the last pixel kept. It starts inside
    // out, so the first row with a non-zero pixel sets every side.
    unsigned left = c.width, right = 0, top = c.height, bottom = 0;
    for (unsigned y = 0; y < c.height; ++y) {
      const std::uint8_t* row = c.pixels.data() + std::size_t{y} * c.width;
      const std::uint8_t* first = std::find_if(row, row + c.width, opaque);
      if (first == row + c.width) continue;
      // Searches the row backwards; base() of the reverse iterator found points one past the last
      // non-zero pixel. For the row 0 0 5 0 7 0, first is at 2 and last at 5, a width of 3.
      const std::uint8_t* last =
          std::find_if(std::reverse_iterator(row + c.width), std::reverse_iterator(row), opaque)
              .base();
      left = std::min(left, static_cast<unsigned>(first - row));
      right = std::max(right, static_cast<unsigned>(last - row));
      top = std::min(top, y);
      // Rows are visited from the top down, so the latest one with a non-zero pixel needs no max.
      bottom = y + 1;
    }
    Cell trimmed;
    // A bottom of 0 means no row had a non-zero pixel; `trimmed` then keeps its zero sides and
    // empty pixels.
    if (bottom > 0) {
      trimmed.width = right - left;
      trimmed.height = bottom - top;
      trimmed.pixels.resize(std::size_t{trimmed.width} * trimmed.height);
      for (unsigned y = 0; y < trimmed.height; ++y) {
        std::memcpy(trimmed.pixels.data() + std::size_t{y} * trimmed.width,
                    c.pixels.data() + std::size_t{top + y} * c.width + left, trimmed.width);
      }
    }
    // Replaced only after the copy, which still reads the old pixels and the old width as its
    // stride.
    c = std::move(trimmed);
  }
}

}  // namespace celconv
