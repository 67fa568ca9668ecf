/*
 * Turns pictures of palette indices into scaled planes for an encoder. The palette first becomes a
 * table of 256 ready-made values, so scaling is a lookup per source pixel with no colour
 * arithmetic. Chroma at odd scale factors is the exception: there the looked-up values are
 * averaged.
 */
#include "picture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace video {

namespace {

// Each source pixel as a block of fx x fy table entries of sizeof(Entry) bytes.
template <typename Entry>
void scale(const std::uint8_t* indices, int width, int height, const std::array<Entry, 256>& table, int fx, int fy,
           Plane out) {
  const std::size_t row_bytes = static_cast<std::size_t>(width) * fx * sizeof(Entry);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = indices + static_cast<std::ptrdiff_t>(y) * width;
    std::uint8_t* first = out.data + static_cast<std::ptrdiff_t>(y) * fy * out.stride;
    std::uint8_t* d = first;
    for (int x = 0; x < width; ++x) {
      const Entry v = table[source[x]];
      for (int j = 0; j < fx; ++j, d += sizeof(Entry)) std::memcpy(d, &v, sizeof(Entry));
    }
    // The finished first row is copied fy - 1 times; row_bytes leaves out the stride's padding.
    for (int j = 1; j < fy; ++j) std::memcpy(first + static_cast<std::ptrdiff_t>(j) * out.stride, first, row_bytes);
  }
}

}  // namespace

void scale_plane(const std::uint8_t* indices, int width, int height, const PlaneTable& table, int fx, int fy,
                 Plane out) {
  scale(indices, width, height, table, fx, fy, out);
}

void scale_packed(const std::uint8_t* indices, int width, int height, const std::array<std::uint32_t, 256>& table,
                  int fx, int fy, Plane out) {
  scale(indices, width, height, table, fx, fy, out);
}

std::array<std::uint32_t, 256> bgr0_table(std::span<const std::uint8_t, 768> palette) {
  std::array<std::uint32_t, 256> table;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t pixel[4] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
    // Copied as bytes, so that memory holds B, G, R, 0 whatever the machine's byte order.
    std::memcpy(&table[i], pixel, 4);
  }
  return table;
}

void scale_chroma_plane(const std::uint8_t* indices, int width, int height, const PlaneTable& table, int sx, int sy,
                        Plane out) {
  // With even factors each 2 x 2 output block lies within one source pixel, so nothing needs
  // averaging.
  if (sx % 2 == 0 && sy % 2 == 0) {
    scale_plane(indices, width, height, table, sx / 2, sy / 2, out);
    return;
  }
  const int chroma_width = width * sx / 2, chroma_height = height * sy / 2;
  std::vector<int> left(static_cast<std::size_t>(chroma_width)), right(static_cast<std::size_t>(chroma_width));
  for (int cx = 0; cx < chroma_width; ++cx) {
    // At sx = 5, chroma column 2 covers output columns 4 and 5, which show source columns 0 and 1.
    left[cx] = 2 * cx / sx;
    right[cx] = (2 * cx + 1) / sx;
  }
  for (int cy = 0; cy < chroma_height; ++cy) {
    const std::uint8_t* top = indices + static_cast<std::ptrdiff_t>(2 * cy / sy) * width;
    const std::uint8_t* bottom = indices + static_cast<std::ptrdiff_t>((2 * cy + 1) / sy) * width;
    std::uint8_t* d = out.data + static_cast<std::ptrdiff_t>(cy) * out.stride;
    for (int cx = 0; cx < chroma_width; ++cx) {
      const int sum = table[top[left[cx]]] + table[top[right[cx]]] + table[bottom[left[cx]]] + table[bottom[right[cx]]];
      // Adding 2 rounds to nearest; four times 255 still gives 255.
      d[cx] = static_cast<std::uint8_t>((sum + 2) >> 2);
    }
  }
}

YuvTables bt709_tables(std::span<const std::uint8_t, 768> palette) {
  constexpr double KR = 0.2126, KB = 0.0722, KG = 1.0 - KR - KB;
  const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  YuvTables t;
  for (int i = 0; i < 256; ++i) {
    const double r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    const double luma = KR * r + KG * g + KB * b;  // 0..255
    // Limited range: black gives 16, white 235.
    t.y[i] = byte(16.0 + 219.0 / 255.0 * luma);
    // The divisor brings the difference to at most 127.5 either way: pure blue gives 128 + 112 =
    // 240, and any grey 128.
    t.cb[i] = byte(128.0 + 224.0 / 255.0 * (b - luma) / (2.0 * (1.0 - KB)));
    t.cr[i] = byte(128.0 + 224.0 / 255.0 * (r - luma) / (2.0 * (1.0 - KR)));
  }
  return t;
}

}  // namespace video
