// Palette frames as the encoders' pictures: nearest-neighbour scaling by whole
// factors (or, to a size that is no whole multiple, by the area each output
// pixel covers) and the colours through per-entry tables, so a frame costs a
// few table lookups and row copies rather than a general converter's filters.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace video {

using PlaneTable = std::array<std::uint8_t, 256>;

// One picture plane: `height` rows of `stride` bytes, a sample every `step`
// bytes (4 for one channel of packed BGR0).
struct Plane {
  std::uint8_t* data;
  int stride;
  int step = 1;
};

// Writes table[index] for every source pixel as a block of fx x fy.
void scale_plane(const std::uint8_t* indices, int width, int height, const PlaneTable& table, int fx, int fy,
                 Plane out);

// The same with four bytes a pixel: blue, green, red, 0 for entry i in table[i].
void scale_packed(const std::uint8_t* indices, int width, int height, const std::array<std::uint32_t, 256>& table,
                  int fx, int fy, Plane out);
std::array<std::uint32_t, 256> bgr0_table(std::span<const std::uint8_t, 768> palette);

// Chroma of a 4:2:0 picture scaled by sx x sy: each sample the mean of the
// four luma positions it covers (a block of the source when sx, sy are even).
void scale_chroma_plane(const std::uint8_t* indices, int width, int height, const PlaneTable& table, int sx, int sy,
                        Plane out);

// Scaling to a size that is no whole multiple of the source's (4:3 in 1080
// rows: 320 x 200 to 1440 x 1080): each output sample is the mean of the
// source pixels' table values weighted by the area of each it covers, so
// every source pixel keeps its width and height within one sample, and its
// edges are blended where they fall inside one. Sizes only grow.
class AreaScaler {
 public:
  AreaScaler(int width, int height, int out_width, int out_height);
  // The scaled picture at (x, y) of `out`, which holds it.
  void scale(const std::uint8_t* indices, const PlaneTable& table, Plane out, int x, int y);

 private:
  // An output column (or row): the first source pixel it covers and that
  // one's weight; the next pixel has the rest of `span`.
  struct Cover {
    int first, weight;
  };
  static std::vector<Cover> covers(int size, int out_size);

  int width_, height_;
  std::vector<Cover> columns_, rows_;
  std::vector<int> sums_;  // two rows' horizontally weighted sums, reused
};

// Fills the w x h rectangle at (x, y) of `out` with `value`.
void fill_plane(Plane out, int x, int y, int w, int h, std::uint8_t value);

// One channel of BGR0 (0 blue, 1 green, 2 red) of every palette entry.
PlaneTable channel_table(std::span<const std::uint8_t, 768> palette, int channel);

// BT.709 limited-range Y, Cb, Cr of 8-bit full-range RGB palette entries.
struct YuvTables {
  PlaneTable y, cb, cr;
};
YuvTables bt709_tables(std::span<const std::uint8_t, 768> palette);

}  // namespace video
