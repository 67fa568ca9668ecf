// The emulated screen drawn into a front end's 32-bit pixels: the largest
// whole multiple of the picture that fits, nearest neighbour, centred on
// black. With 4:3 the picture is as a VGA monitor shows mode 13h: 320 x 240
// in shape, each row 1.2 times as tall as a pixel is wide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "frame_handoff.h"

namespace realtime {

enum class Aspect { square_pixels, four_by_three };

struct PictureRect {
  int x, y, width, height;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
  friend std::ostream& operator<<(std::ostream& os, const PictureRect& r) {
    return os << r.width << " x " << r.height << " at " << r.x << ", " << r.y;
  }
};

// Where the picture goes in an output of width x height pixels. Smaller than
// the picture, it is fitted whole, shrunk.
PictureRect picture_rect(int width, int height, Aspect aspect);

// One 32-bit output pixel for each of the 256 DAC entries, in the output's own
// layout (so a front end maps the colours once per frame, not per pixel).
using OutputColours = std::array<std::uint32_t, 256>;

struct OutputPixels {
  std::uint32_t* pixels;
  int width, height;
  std::size_t pitch_bytes;  // from one row to the next
};

void draw_picture(const ShownFrame& frame, const OutputColours& colours, const OutputPixels& out, PictureRect rect,
                  std::uint32_t black);

}  // namespace realtime
