// The stored background picture: pixel codes (pixel_codes.h) for 320 x 200
// pixels in row order, the marker byte 0Ch, then 32 palette colours as
// red, green, blue with 8 bits each. The picture uses values 0..12, colour 0
// is white (the background the blob layer shows through), 13..31 are black.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace picture {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr std::size_t PIXEL_COUNT = std::size_t{WIDTH} * HEIGHT;
constexpr std::uint8_t MARKER = 0x0C;
constexpr std::size_t PALETTE_COLOURS = 32;
constexpr std::size_t PICTURE_COLOURS = 13;  // values 0..12
constexpr std::size_t PALETTE_BYTES = PALETTE_COLOURS * 3;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};

// One palette index per pixel, rows of WIDTH top to bottom.
struct IndexedPicture {
  std::vector<std::uint8_t> pixels;
  std::array<Rgb, PALETTE_COLOURS> palette{};
};

// What a stored picture may use: ours values 0..12 with white as colour 0;
// a release's picture its own colour 0, and up to 24 values where the blobs
// light every colour (each value then has its own ramp in the palette).
struct StoreRules {
  std::size_t colours = PICTURE_COLOURS;
  bool white_colour_0 = true;
};
inline constexpr std::size_t OVER_PICTURE_COLOURS = 24;

// Throws PictureError unless the picture is 320 x 200, uses values below
// rules.colours only and (where the rules say so) has white as colour 0;
// the entries above are stored black.
std::vector<std::uint8_t> store_picture(const IndexedPicture& picture, const StoreRules& rules = {});

struct StoredPicture {
  IndexedPicture picture;
  std::size_t code_bytes = 0;
  std::size_t runs = 0;
  std::size_t empty_runs = 0;
  std::size_t longest_run = 0;
};

// Reads the stored form; throws PictureError if the codes do not make exactly
// 64 000 pixels followed by the marker and exactly 96 palette bytes.
StoredPicture load_stored_picture(std::span<const std::uint8_t> bytes);

// The first rule the picture breaks, or empty if it is a valid background.
std::string check_picture(const IndexedPicture& picture, const StoreRules& rules = {});

}  // namespace picture
