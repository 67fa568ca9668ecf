// Laying frames out on a contact sheet: thinning to a number of tiles,
// shrinking each frame, and a label strip under every tile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/fileio/rgb_image.h"

struct SheetLayout {
  int columns = 6;
  int shrink = 2;       // each tile is the frame reduced by this factor (box filter)
  int label_scale = 2;  // font pixels per label pixel
};

// Indices of `tiles` items spread evenly over `count`, the first and the last
// included; all of them when count <= tiles.
std::vector<std::size_t> thin(std::size_t count, std::size_t tiles);

// The frame reduced by `factor` in both directions, each output pixel the
// average of its factor x factor block.
RgbImage shrink(const RgbImage& frame, int factor);

struct Tile {
  RgbImage frame;
  std::string label;
};

// All tiles must share one size; throws std::invalid_argument otherwise.
RgbImage make_sheet(const std::vector<Tile>& tiles, const SheetLayout& layout);
