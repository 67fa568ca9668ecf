/*
 * Builds the contact sheet image from equally sized frames. The caller first uses thin to choose
 * which frames to load, then make_sheet works out the grid, fills the background, averages each
 * frame down to tile size and centres its label beneath it. Layout values for columns and shrink
 * must be at least 1, since both are used as divisors.
 */
#include "sheet.h"

#include <algorithm>
#include <stdexcept>

#include "digit_font.h"

namespace {

constexpr int GAP = 4;  // pixels between tiles and around the sheet
constexpr std::uint8_t BACKGROUND[3] = {40, 40, 40};
constexpr std::uint8_t LABEL[3] = {235, 235, 235};

}  // namespace

std::vector<std::size_t> thin(std::size_t count, std::size_t tiles) {
  std::vector<std::size_t> picked;
  if (count == 0 || tiles == 0) return picked;
  // A single tile is handled here because the formula below divides by tiles - 1; it gets frame 0.
  if (count <= tiles || tiles == 1) {
    for (std::size_t k = 0; k < (count <= tiles ? count : 1); ++k) picked.push_back(k);
    return picked;
  }
  // Spreads the picks from 0 to count - 1, rounding to the nearest index. For 10 frames and 5
  // tiles this gives 0, 2, 5, 7, 9. With more frames than tiles the step exceeds 1, so no index
  // repeats.
  for (std::size_t i = 0; i < tiles; ++i) picked.push_back((i * (count - 1) + (tiles - 1) / 2) / (tiles - 1));
  return picked;
}

RgbImage shrink(const RgbImage& frame, int factor) {
  if (factor <= 1) return frame;
  // Integer division drops leftover columns at the right and rows at the bottom, so every averaged
  // block lies wholly inside the frame.
  RgbImage out(frame.width / factor, frame.height / factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) sum += frame.pixel(x * factor + dx, y * factor + dy)[c];
        }
        // Adding half the divisor rounds the mean to nearest: with factor 2, a sum of 10 gives (10
        // + 2) / 4 = 3.
        out.pixel(x, y)[c] = static_cast<std::uint8_t>((sum + factor * factor / 2) / (factor * factor));
      }
    }
  }
  return out;
}

RgbImage make_sheet(const std::vector<Tile>& tiles, const SheetLayout& layout) {
  if (tiles.empty()) throw std::invalid_argument("no frames to lay out");
  const int frame_w = tiles[0].frame.width, frame_h = tiles[0].frame.height;
  // One tile size serves the whole grid, so a frame of another size is refused by label.
  for (const Tile& t : tiles) {
    if (t.frame.width != frame_w || t.frame.height != frame_h) {
      throw std::invalid_argument("frame " + t.label + " is " + std::to_string(t.frame.width) + "x" +
                                  std::to_string(t.frame.height) + ", the first is " + std::to_string(frame_w) + "x" +
                                  std::to_string(frame_h));
    }
  }
  const int tile_w = frame_w / layout.shrink, tile_h = frame_h / layout.shrink;
  const int label_h = GLYPH_HEIGHT * layout.label_scale + 2 * layout.label_scale;
  // Fewer tiles than columns narrow the sheet instead of leaving empty cells in its only row.
  const int columns = std::min<int>(layout.columns, static_cast<int>(tiles.size()));
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  RgbImage sheet(GAP + columns * (tile_w + GAP), GAP + rows * (tile_h + label_h + GAP));
  for (std::size_t k = 0; k < sheet.rgb.size(); k += 3) {
    sheet.rgb[k] = BACKGROUND[0];
    sheet.rgb[k + 1] = BACKGROUND[1];
    sheet.rgb[k + 2] = BACKGROUND[2];
  }
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const int x0 = GAP + col * (tile_w + GAP), y0 = GAP + row * (tile_h + label_h + GAP);
    const RgbImage small = shrink(tiles[i].frame, layout.shrink);
    for (int y = 0; y < tile_h; ++y) {
      for (int x = 0; x < tile_w; ++x) {
        const std::uint8_t* s = small.pixel(x, y);
        std::uint8_t* d = sheet.pixel(x0 + x, y0 + y);
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
      }
    }
    // Half the spare width goes to the left of the label, which centres it under its tile.
    const int text_x = x0 + (tile_w - text_width(tiles[i].label, layout.label_scale)) / 2;
    draw_text(sheet, text_x, y0 + tile_h + layout.label_scale, tiles[i].label, layout.label_scale, LABEL);
  }
  return sheet;
}
