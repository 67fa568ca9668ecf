/*
 * Places the 320 x 200 picture in an output and draws it there through a table of ready-made
 * 32-bit colours. The rectangle is worked out first and handed to the drawing, which blackens
 * whatever lies outside it. The aspect shows only in the rectangle's height; the drawing maps
 * output rows and columns back to source ones by integer division.
 */
#include "picture_scaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace realtime {

namespace {
constexpr int WIDTH = core::SCREEN_WIDTH, HEIGHT = core::SCREEN_HEIGHT;
constexpr int HEIGHT_4_3 = WIDTH * 3 / 4;  // 240

std::uint32_t* row(const OutputPixels& out, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out.pixels) + out.pitch_bytes * static_cast<std::size_t>(y));
}
}  // namespace

PictureRect picture_rect(int width, int height, Aspect aspect) {
  const int picture_height = aspect == Aspect::four_by_three ? HEIGHT_4_3 : HEIGHT;
  // Rounds down: 1920 x 1080 with square pixels gives min(6, 5) = 5. 0 means that not even one
  // whole picture fits.
  const int scale = std::min(width / WIDTH, height / picture_height);
  int w, h;
  if (scale >= 1) {
    w = WIDTH * scale;
    h = picture_height * scale;
  } else {
    // 200 x 300 at 4:3: min(200, 300 * 320 / 240 = 400) = 200 wide, then 200 * 240 / 320 = 150
    // high.
    w = std::max(1, std::min(width, height * WIDTH / picture_height));
    h = std::max(1, w * picture_height / WIDTH);
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

void draw_picture(const ShownFrame& frame, const OutputColours& colours, const OutputPixels& out, PictureRect rect,
                  std::uint32_t black) {
  // Which source column each output column shows, once per call.
  std::vector<std::uint16_t> source_x(static_cast<std::size_t>(rect.width));
  for (int x = 0; x < rect.width; ++x) source_x[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(x * WIDTH / rect.width);
  const auto fill = [](std::uint32_t* p, int n, std::uint32_t value) { std::fill(p, p + std::max(n, 0), value); };

  int previous_source_y = -1;
  std::uint32_t* previous_row = nullptr;
  for (int y = 0; y < out.height; ++y) {
    std::uint32_t* line = row(out, y);
    if (y < rect.y || y >= rect.y + rect.height) {
      fill(line, out.width, black);
      continue;
    }
    fill(line, rect.x, black);
    fill(line + rect.x + rect.width, out.width - rect.x - rect.width, black);
    // With 240 rows for 200, output rows 0 to 5 show source rows 0, 0, 1, 2, 3, 4.
    const int source_y = (y - rect.y) * HEIGHT / rect.height;
    std::uint32_t* picture = line + rect.x;
    if (source_y == previous_source_y) {  // a repeated row: copy the one above
      std::memcpy(picture, previous_row, sizeof(std::uint32_t) * static_cast<std::size_t>(rect.width));
      continue;
    }
    const std::uint8_t* source = &frame.pixels[static_cast<std::size_t>(source_y) * WIDTH];
    for (int x = 0; x < rect.width; ++x) picture[x] = colours[source[source_x[static_cast<std::size_t>(x)]]];
    previous_source_y = source_y;
    previous_row = picture;
  }
}

}  // namespace realtime
