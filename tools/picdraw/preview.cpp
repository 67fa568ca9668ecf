#include "preview.h"

#include <cmath>

#include "png_file.h"

namespace picdraw {

namespace {

constexpr int W = picture::WIDTH, H = picture::HEIGHT;

// The intro's DAC entries 0..127 at full brightness, widened back to 8 bits.
std::vector<picture::Rgb> displayed_palette(const picture::IndexedPicture& pic) {
  std::vector<picture::Rgb> out(256);
  auto wide = [](int six) { return static_cast<std::uint8_t>(six * 255 / 63); };
  for (std::size_t i = 0; i < picture::PALETTE_COLOURS; ++i) {
    const picture::Rgb c = pic.palette[i];
    out[i] = {wide(c.r / 4), wide(c.g / 4), wide(c.b / 4)};
  }
  for (int k = 0; k < 32; ++k) out[32 + k] = {wide(63 - 2 * k), wide(63 - 2 * k), wide(40)};
  for (int k = 0; k < 64; ++k) out[64 + k] = {wide(63 - k), wide(63 - k), wide(63)};
  return out;
}

// Caption stand-in: opaque boxes of the caption's height in its row band,
// letters about 20 pixels wide with small gaps, a wider gap between words.
void draw_caption_boxes(std::vector<std::uint8_t>& frame) {
  int x = 20;
  for (int letter = 0; letter < 11; ++letter) {
    const int width = 17 + (letter * 7) % 6;
    for (int y = 6; y < 34; ++y) {
      for (int i = 0; i < width; ++i) {
        const bool ink = (i > 3 && i < width - 3 && (y == 10 || y == 29 || i == 4 || i == width - 4));
        frame[y * W + x + i] = static_cast<std::uint8_t>(ink ? 32 + 28 : 32);
      }
    }
    x += width + 5 + (letter == 5 ? 10 : 0);
  }
}

// Blob stand-in: 25 soft 32 x 32 blobs on the intro's spiral, summed into a
// layer that starts at 64 and shown where the picture is 0.
void draw_blob_spiral(std::vector<std::uint8_t>& frame, std::uint32_t tick) {
  std::vector<int> layer(std::size_t{W} * (H + 8), 64);
  for (int i = 25; i >= 1; --i) {
    const double a = static_cast<double>((tick >> 6) + static_cast<std::uint32_t>(i)) / 2.0;
    const int dx = static_cast<int>(std::nearbyint(std::cos(a) * i * 3));
    const int dy = static_cast<int>(std::nearbyint(std::sin(a) * i * 3));
    for (int r = 0; r < 32; ++r) {
      for (int c = 0; c < 32; ++c) {
        const double d = std::hypot(c - 15.5, r - 15.5) / 15.5;
        const int amount = d < 1 ? static_cast<int>(std::lround(13 * (1 - d * d))) : 0;
        layer[static_cast<std::size_t>((100 + dy + r) * W + 160 + dx + c)] += amount;
      }
    }
  }
  for (std::size_t k = 0; k < frame.size(); ++k) {
    if (frame[k] == 0) frame[k] = static_cast<std::uint8_t>(layer[k] & 0xFF);
  }
}

}  // namespace

void write_preview(const std::string& path, const picture::IndexedPicture& pic, std::optional<std::uint32_t> blob_tick) {
  std::vector<std::uint8_t> frame = pic.pixels;
  draw_caption_boxes(frame);
  if (blob_tick) draw_blob_spiral(frame, *blob_tick);
  constexpr int SW = W * 2, SH = H * 12 / 5;
  std::vector<std::uint8_t> scaled(std::size_t{SW} * SH);
  for (int y = 0; y < SH; ++y) {
    for (int x = 0; x < SW; ++x) scaled[std::size_t(y) * SW + std::size_t(x)] = frame[std::size_t(y * 5 / 12) * W + std::size_t(x / 2)];
  }
  picture::write_indexed_png(path, SW, SH, scaled, displayed_palette(pic));
}

}  // namespace picdraw
