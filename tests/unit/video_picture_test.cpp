// The video pictures' scaling and colours: blocks of whole factors, chroma
// as the mean of the luma positions it covers, scaling by area to sizes that
// are no whole multiple, BT.709 limited range.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "picture.h"

namespace video {
namespace {

PlaneTable identity() {
  PlaneTable t;
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  return t;
}

TEST(video_picture, EachPixelBecomesABlockOfTheFactors) {
  const std::uint8_t source[2 * 2] = {1, 2, 3, 4};
  constexpr int stride = 8;  // wider than the 6 bytes a row takes
  std::vector<std::uint8_t> out(stride * 6, 0xEE);
  scale_plane(source, 2, 2, identity(), 3, 3, {out.data(), stride});
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[y * stride + x], source[(y / 3) * 2 + x / 3]) << x << "," << y;
    EXPECT_EQ(out[y * stride + 6], 0xEE) << "past the row";
  }
}

TEST(video_picture, ChromaAveragesTheLumaItCovers) {
  // 5 x 6: chroma column 2 covers luma columns 4 (pixel 0) and 5 (pixel 1).
  const std::uint8_t source[2 * 1] = {10, 21};
  std::vector<std::uint8_t> out(5 * 3);
  scale_chroma_plane(source, 2, 1, identity(), 5, 6, {out.data(), 5});
  const std::uint8_t row[5] = {10, 10, 16, 21, 21};  // (10 + 21 + 10 + 21 + 2) / 4 = 16
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out[y * 5 + x], row[x]) << x << "," << y;
  }
  // Even factors: plain blocks of half the size.
  std::vector<std::uint8_t> even(4 * 2);
  scale_chroma_plane(source, 2, 1, identity(), 4, 4, {even.data(), 4});
  EXPECT_EQ(even, (std::vector<std::uint8_t>{10, 10, 21, 21, 10, 10, 21, 21}));
}

TEST(video_picture, AreaScalingWeighsThePixelsEachSampleCovers) {
  struct Case {
    const char* name;
    int width, height, out_width, out_height;
    std::vector<std::uint8_t> source, expected;
  };
  const std::vector<Case> cases = {
      // Sample 1 covers the right third of pixel 0 and the left third of pixel 1.
      {"2 to 3 across", 2, 1, 3, 1, {0, 90}, {0, 45, 90}},
      {"2 to 3 down", 1, 2, 1, 3, {0, 90}, {0, 45, 90}},
      {"the same size", 2, 1, 2, 1, {7, 200}, {7, 200}},
      // 4.5 across: samples 4 (pixel 0 and 1 half each) and 8 (pixel 1 alone).
      {"4.5 times across", 2, 1, 9, 1, {0, 100}, {0, 0, 0, 0, 50, 100, 100, 100, 100}},
      // Both ways: the corner sample covers a quarter of each of four pixels.
      {"2 x 2 to 3 x 3", 2, 2, 3, 3, {0, 40, 80, 120}, {0, 20, 40, 40, 60, 80, 80, 100, 120}},
      // Rounded to the nearest: (1 x 1 + 2 x 2) / 3 = 1.67, (2 x 2 + 1 x 0) / 3 = 1.33.
      {"rounding", 3, 1, 4, 1, {1, 2, 0}, {1, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    // Placed at (1, 1) in a plane one sample larger each way, which keeps its border.
    const int stride = c.out_width + 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * (c.out_height + 2), 0xEE);
    AreaScaler(c.width, c.height, c.out_width, c.out_height).scale(c.source.data(), identity(), {out.data(), stride}, 1, 1);
    std::vector<std::uint8_t> inside, border;
    for (int y = 0; y < c.out_height + 2; ++y) {
      for (int x = 0; x < stride; ++x) {
        const bool in = x >= 1 && x <= c.out_width && y >= 1 && y <= c.out_height;
        (in ? inside : border).push_back(out[y * stride + x]);
      }
    }
    EXPECT_EQ(inside, c.expected) << c.name;
    EXPECT_EQ(border, std::vector<std::uint8_t>(border.size(), 0xEE)) << c.name;
  }
}

TEST(video_picture, AreaScaledUploadPictureKeepsEveryPixelAtItsCentre) {
  // 320 x 200 as 4:3 in 1080 rows, into one channel of packed pixels.
  constexpr int W = 320, H = 200, OW = 1440, OH = 1080;
  std::vector<std::uint8_t> source(W * H);
  for (int i = 0; i < W * H; ++i) source[i] = static_cast<std::uint8_t>(i * 7 + i / W);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(OW) * OH * 4, 0xEE);
  AreaScaler(W, H, OW, OH).scale(source.data(), identity(), {out.data() + 2, OW * 4, 4}, 0, 0);
  int wrong = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const int ox = (2 * x + 1) * OW / (2 * W), oy = (2 * y + 1) * OH / (2 * H);
      wrong += out[(static_cast<std::size_t>(oy) * OW + ox) * 4 + 2] != source[y * W + x];
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(out[1], 0xEE);
  EXPECT_EQ(out[3], 0xEE);
}

TEST(video_picture, Bt709LimitedRange) {
  std::array<std::uint8_t, 768> palette{};
  const std::uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = colours[i][c];
  }
  const YuvTables t = bt709_tables(palette);
  const int expected[][3] = {{16, 128, 128}, {235, 128, 128}, {63, 102, 240}, {32, 240, 118}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.y[i], expected[i][0]) << i;
    EXPECT_EQ(t.cb[i], expected[i][1]) << i;
    EXPECT_EQ(t.cr[i], expected[i][2]) << i;
  }
}

}  // namespace
}  // namespace video
