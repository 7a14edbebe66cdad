#include "tools/convert/sheets.h"

#include <algorithm>
#include <cstring>

namespace celconv {
namespace {

constexpr unsigned kDefaultColumns = 16;

std::string size_text(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool parse_grid(const std::string& text, unsigned& width, unsigned& height) {
  const std::string::size_type x = text.find_first_of("xX");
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
  if (count == 0) count = cells;
  std::vector<Cell> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    Cell& c = out[n];
    c.width = cell_width;
    c.height = cell_height;
    c.pixels.resize(std::size_t{cell_width} * cell_height);
    const std::size_t x0 = (n % columns) * cell_width;
    const std::size_t y0 = (n / columns) * cell_height;
    for (unsigned y = 0; y < cell_height; ++y) {
      std::memcpy(c.pixels.data() + std::size_t{y} * cell_width,
                  sheet.pixels.data() + (y0 + y) * sheet.width + x0, cell_width);
    }
  }
  return out;
}

Picture lay_out_sheet(const std::vector<Cell>& cells, unsigned columns, const Palette& palette,
                      const std::string& name) {
  if (cells.empty()) fail(name, "holds no sprites; a sheet needs at least one");
  unsigned cell_width = 0, cell_height = 0;
  for (const Cell& c : cells) {
    cell_width = std::max(cell_width, c.width);
    cell_height = std::max(cell_height, c.height);
  }
  if (cell_width == 0 || cell_height == 0) {
    fail(name, "holds only empty sprites; a sheet needs at least one pixel");
  }
  if (columns == 0)
    columns = static_cast<unsigned>(std::min<std::size_t>(cells.size(), kDefaultColumns));
  columns = static_cast<unsigned>(std::min<std::size_t>(columns, cells.size()));
  const std::size_t rows = (cells.size() + columns - 1) / columns;
  Picture p;
  p.width = columns * cell_width;
  p.height = static_cast<unsigned>(rows * cell_height);
  p.palette = palette;
  p.pixels.assign(std::size_t{p.width} * p.height, 0);
  for (std::size_t n = 0; n < cells.size(); ++n) {
    const Cell& c = cells[n];
    const std::size_t x0 = (n % columns) * cell_width;
    const std::size_t y0 = (n / columns) * cell_height;
    if (c.width == 0) continue;  // an empty sprite's cell stays clear; it has no rows to copy
    for (unsigned y = 0; y < c.height; ++y) {
      std::memcpy(p.pixels.data() + (y0 + y) * p.width + x0,
                  c.pixels.data() + std::size_t{y} * c.width, c.width);
    }
  }
  return p;
}

}  // namespace celconv
