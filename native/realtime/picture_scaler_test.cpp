// The picture in a front end's output: where it goes and how it is scaled.
#include <gtest/gtest.h>

#include <vector>

#include "picture_scaler.h"

namespace realtime {
namespace {

// The 639 x 479 case is one pixel short of twice the picture each way, so the scale stays 1 and
// the odd remainders 319 and 239 halve, rounded down, to 159 and 119.
TEST(picture_scaler, RectIsTheLargestWholeMultipleCentred) {
  struct Case {
    int width, height;
    Aspect aspect;
    PictureRect rect;
  } const cases[] = {
      {320, 200, Aspect::square_pixels, {0, 0, 320, 200}},
      {960, 600, Aspect::square_pixels, {0, 0, 960, 600}},
      {1000, 700, Aspect::square_pixels, {20, 50, 960, 600}},
      {1920, 1080, Aspect::square_pixels, {160, 40, 1600, 1000}},  // five times: the height limits
      {1920, 1080, Aspect::four_by_three, {320, 60, 1280, 960}},
      {1600, 1200, Aspect::four_by_three, {0, 0, 1600, 1200}},
      {639, 479, Aspect::four_by_three, {159, 119, 320, 240}},
      {160, 100, Aspect::square_pixels, {0, 0, 160, 100}},  // smaller than the picture: shrunk whole
      {200, 300, Aspect::four_by_three, {0, 75, 200, 150}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_rect(c.width, c.height, c.aspect), c.rect) << c.width << " x " << c.height;
  }
}

// Draws a patterned frame and keeps the pitch, which the tests need to index the output.
// Neighbouring pixels differ by 1 across and 3 down, so a picture off by one column or row fails.
class picture_drawing : public testing::Test {
 protected:
  void SetUp() override {
    // Each pixel's index tells its place: (x + 3 y) mod 256.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) frame.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(x + 3 * y);
    // 0x1000 to 0x10FF, clear of both BLACK and the 0xDEAD filler.
    for (std::size_t i = 0; i < 256; ++i) colours[i] = 0x1000 + static_cast<std::uint32_t>(i);
  }

  // Draws into width x height with a row pitch wider than the row.
  std::vector<std::uint32_t> draw(int width, int height, Aspect aspect) {
    // With seven spare pixels per row, drawing that took the width for the pitch would land in the
    // wrong place.
    pitch = width + 7;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch * height), 0xDEAD);
    draw_picture(frame, colours, {out.data(), width, height, sizeof(std::uint32_t) * static_cast<std::size_t>(pitch)},
                 picture_rect(width, height, aspect), BLACK);
    return out;
  }
  // Wraps as in SetUp: (319, 199) gives 916, index 148.
  std::uint32_t expected(int x, int y) const { return colours[static_cast<std::uint8_t>(x + 3 * y)]; }

  static constexpr std::uint32_t BLACK = 0xB1AC;
  ShownFrame frame;
  OutputColours colours;
  int pitch = 0;
};

// The 640 x 400 picture leaves 60 columns and 20 rows, split evenly. Index 700 is the first pixel
// beyond a row and must keep its filler.
TEST_F(picture_drawing, WholeMultipleRepeatsEachPixelAndBlacksTheBorder) {
  const std::vector<std::uint32_t> out = draw(700, 420, Aspect::square_pixels);  // twice, at (30, 10)
  for (int y = 0; y < 420; ++y) {
    for (int x = 0; x < 700; ++x) {
      const bool inside = x >= 30 && x < 670 && y >= 10 && y < 410;
      const std::uint32_t want = inside ? expected((x - 30) / 2, (y - 10) / 2) : BLACK;
      ASSERT_EQ(out[static_cast<std::size_t>(y * pitch + x)], want) << x << ", " << y;
    }
    ASSERT_EQ(out[static_cast<std::size_t>(y * pitch + 700)], 0xDEADu) << "past the row's end";
  }
}

// Steps of 7 rows and 3 columns share no factor with the 6 x 5 block, so every position within a
// block still gets tested.
TEST_F(picture_drawing, FourByThreeStretchesRowsByOnePointTwo) {
  const std::vector<std::uint32_t> out = draw(1600, 1200, Aspect::four_by_three);  // 5 x 6 per pixel
  for (int y = 0; y < 1200; y += 7) {
    for (int x = 0; x < 1600; x += 3) {
      ASSERT_EQ(out[static_cast<std::size_t>(y * pitch + x)], expected(x / 5, y / 6)) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace realtime
