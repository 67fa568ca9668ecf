/*
 * Turns palette-indexed frames into picture planes in two steps: a table builder converts the 256
 * palette entries, then a scaler looks each source pixel's index up in that table. Whole factors
 * go through one template that replicates entries, and chroma with an odd factor averages four
 * looked-up values instead. Other sizes go through AreaScaler, which works out its coverage once
 * at construction and reuses it for each plane. The replicating scalers and the chroma path write
 * samples side by side and ignore the plane's step, while AreaScaler and fill_plane honour it.
 */
#include "picture.h"

#include <cmath>
#include <algorithm>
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
      // Copied bytewise because a four-byte entry's destination need not be aligned.
      const Entry v = table[source[x]];
      for (int j = 0; j < fx; ++j, d += sizeof(Entry)) std::memcpy(d, &v, sizeof(Entry));
    }
    // The finished first row is duplicated fy - 1 times; just row_bytes are copied, so padding up
    // to the stride stays untouched.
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
    // Building the entry from bytes fixes its order in memory whatever the machine's endianness.
    const std::uint8_t pixel[4] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
    std::memcpy(&table[i], pixel, 4);
  }
  return table;
}

void scale_chroma_plane(const std::uint8_t* indices, int width, int height, const PlaneTable& table, int sx, int sy,
                        Plane out) {
  // With even factors each 2 x 2 luma block lies inside one source pixel, so the mean is that
  // pixel's own value and plain replication at half the factors suffices.
  if (sx % 2 == 0 && sy % 2 == 0) {
    scale_plane(indices, width, height, table, sx / 2, sy / 2, out);
    return;
  }
  const int chroma_width = width * sx / 2, chroma_height = height * sy / 2;
  std::vector<int> left(static_cast<std::size_t>(chroma_width)), right(static_cast<std::size_t>(chroma_width));
  for (int cx = 0; cx < chroma_width; ++cx) {
    // Source columns under luma positions 2cx and 2cx + 1. With sx = 5, cx = 2 covers positions 4
    // and 5, so it mixes columns 0 and 1.
    left[cx] = 2 * cx / sx;
    right[cx] = (2 * cx + 1) / sx;
  }
  for (int cy = 0; cy < chroma_height; ++cy) {
    const std::uint8_t* top = indices + static_cast<std::ptrdiff_t>(2 * cy / sy) * width;
    const std::uint8_t* bottom = indices + static_cast<std::ptrdiff_t>((2 * cy + 1) / sy) * width;
    std::uint8_t* d = out.data + static_cast<std::ptrdiff_t>(cy) * out.stride;
    for (int cx = 0; cx < chroma_width; ++cx) {
      const int sum = table[top[left[cx]]] + table[top[right[cx]]] + table[bottom[left[cx]]] + table[bottom[right[cx]]];
      // Adding 2 before the shift rounds to nearest.
      d[cx] = static_cast<std::uint8_t>((sum + 2) >> 2);
    }
  }
}

AreaScaler::AreaScaler(int width, int height, int out_width, int out_height)
    : width_(width),
      height_(height),
      columns_(covers(width, out_width)),
      rows_(covers(height, out_height)),
      sums_(static_cast<std::size_t>(out_width) * 2) {}

// Output sample i spans [i * size, (i + 1) * size) in units of which each
// source pixel has out_size: never more than two pixels when sizes grow.
std::vector<AreaScaler::Cover> AreaScaler::covers(int size, int out_size) {
  std::vector<Cover> result(static_cast<std::size_t>(out_size));
  for (int i = 0; i < out_size; ++i) {
    // From 320 to 1440, sample 4 spans 1280 to 1600 and pixel 0 ends at 1440, so its weight is 160
    // and pixel 1 gets the other 160.
    const long begin = static_cast<long>(i) * size, end = begin + size;
    const int first = static_cast<int>(begin / out_size);
    const long boundary = static_cast<long>(first + 1) * out_size;
    result[i] = {first, static_cast<int>(end <= boundary ? size : boundary - begin)};
  }
  return result;
}

void AreaScaler::scale(const std::uint8_t* indices, const PlaneTable& table, Plane out, int x, int y) {
  const int out_width = static_cast<int>(columns_.size());
  // A row's sums, each weighted by its columns' areas (scaled by width_).
  const auto row_sums = [&](int row, int* sums) {
    const std::uint8_t* source = indices + static_cast<std::ptrdiff_t>(row) * width_;
    for (int i = 0; i < out_width; ++i) {
      const Cover c = columns_[i];
      // The last pixel has no neighbour; its weight is then the full width_, so the clamped read
      // counts for nothing.
      const int next = std::min(c.first + 1, width_ - 1);
      sums[i] = c.weight * table[source[c.first]] + (width_ - c.weight) * table[source[next]];
    }
  };
  int* upper = sums_.data();
  int* lower = sums_.data() + out_width;
  // No row is cached at the start of a call, since the indices and table may differ from the last
  // one's.
  int upper_row = -1, lower_row = -1;
  const int whole = width_ * height_;
  for (int j = 0; j < static_cast<int>(rows_.size()); ++j) {
    const Cover r = rows_[j];
    const int next = std::min(r.first + 1, height_ - 1);
    if (upper_row != r.first) {
      if (lower_row == r.first) {
        // Moving down one source row makes the old lower row the new upper one, so its sums are
        // reused.
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        row_sums(r.first, upper);
        upper_row = r.first;
      }
    }
    const bool blended = r.weight != height_;
    if (blended && lower_row != next) {
      row_sums(next, lower);
      lower_row = next;
    }
    std::uint8_t* d = out.data + static_cast<std::ptrdiff_t>(y + j) * out.stride + static_cast<std::ptrdiff_t>(x) * out.step;
    for (int i = 0; i < out_width; ++i, d += out.step) {
      // An unblended row skips lower, which may hold another row's sums.
      const int total = r.weight * upper[i] + (blended ? (height_ - r.weight) * lower[i] : 0);
      *d = static_cast<std::uint8_t>((total + whole / 2) / whole);
    }
  }
}

void fill_plane(Plane out, int x, int y, int w, int h, std::uint8_t value) {
  for (int j = 0; j < h; ++j) {
    std::uint8_t* d = out.data + static_cast<std::ptrdiff_t>(y + j) * out.stride + static_cast<std::ptrdiff_t>(x) * out.step;
    for (int i = 0; i < w; ++i, d += out.step) *d = value;
  }
}

PlaneTable channel_table(std::span<const std::uint8_t, 768> palette, int channel) {
  PlaneTable table;
  // The palette is stored red first, so channel 0 reads offset 2, blue.
  for (int i = 0; i < 256; ++i) table[i] = palette[3 * i + 2 - channel];
  return table;
}

YuvTables bt709_tables(std::span<const std::uint8_t, 768> palette) {
  constexpr double KR = 0.2126, KB = 0.0722, KG = 1.0 - KR - KB;
  const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  YuvTables t;
  for (int i = 0; i < 256; ++i) {
    const double r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    const double luma = KR * r + KG * g + KB * b;  // 0..255
    // Black gives 16 and white 16 + 219 = 235.
    t.y[i] = byte(16.0 + 219.0 / 255.0 * luma);
    // The divisor limits the difference to ±127.5, so pure blue reaches 128 + 112 = 240 and greys
    // stay at 128.
    t.cb[i] = byte(128.0 + 224.0 / 255.0 * (b - luma) / (2.0 * (1.0 - KB)));
    t.cr[i] = byte(128.0 + 224.0 / 255.0 * (r - luma) / (2.0 * (1.0 - KR)));
  }
  return t;
}

}  // namespace video
