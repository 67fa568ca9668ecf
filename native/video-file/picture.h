// Palette frames as the encoders' pictures: nearest-neighbour scaling by whole
// factors and the colours through per-entry tables, so a frame costs a few
// table lookups and row copies rather than a general converter's filters.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace video {

using PlaneTable = std::array<std::uint8_t, 256>;

// One picture plane: `height` rows of `stride` bytes.
struct Plane {
  std::uint8_t* data;
  int stride;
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

// BT.709 limited-range Y, Cb, Cr of 8-bit full-range RGB palette entries.
struct YuvTables {
  PlaneTable y, cb, cr;
};
YuvTables bt709_tables(std::span<const std::uint8_t, 768> palette);

}  // namespace video
