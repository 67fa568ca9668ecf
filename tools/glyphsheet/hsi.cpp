// Writes the HSI header and the viewing palette.
#include "hsi.h"

#include "sheet.h"

namespace glyphsheet {

namespace {

void put16_be(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// A 6-bit DAC level as an 8-bit component.
std::uint8_t to_8bit(int level6) { return static_cast<std::uint8_t>(level6 * 255 / 63); }

}  // namespace

std::vector<std::uint8_t> sheet_palette() {
  std::vector<std::uint8_t> palette(768, 0);
  for (int v = 0; v < 32; ++v) {
    // The intro shows glyph value v as caption ramp step v: (63 - 2v, 63 - 2v, 40).
    palette[3 * v + 0] = to_8bit(63 - 2 * v);
    palette[3 * v + 1] = to_8bit(63 - 2 * v);
    palette[3 * v + 2] = to_8bit(40);
  }
  palette[3 * MARKER + 0] = 255;
  return palette;
}

std::vector<std::uint8_t> hsi_image(const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> out = {'m', 'h', 'w', 'a', 'n', 'h'};
  put16_be(out, 4);
  put16_be(out, SHEET_WIDTH);
  put16_be(out, 200);
  put16_be(out, 256);
  out.resize(32, 0);
  const std::vector<std::uint8_t> palette = sheet_palette();
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace glyphsheet
