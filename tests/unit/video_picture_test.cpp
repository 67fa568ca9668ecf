// The video pictures' scaling and colours: blocks of whole factors, chroma
// as the mean of the luma positions it covers, BT.709 limited range.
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
