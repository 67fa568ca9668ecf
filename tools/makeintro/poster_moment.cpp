/*
 * Finds the tick at which the blob spiral shows most, by trying each spiral step before the
 * content's end. The picture becomes a mask of the pixels that let blobs through, each blob's
 * sprite is laid on it at that step's place, and the covered sprite values are summed.
 */
#include "poster_moment.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "background_picture.h"
#include "intro/blobs.h"
#include "intro/timeline.h"

namespace makeintro {

namespace {

constexpr int STEP_TICKS = 1 << intro::BLOB_TICK_SHIFT;  // the spiral moves once a step

// Blob i's top-left corner at spiral step `step`, as intro/blobs.cpp places it.
void corner(std::uint32_t step, int i, int& column, int& row) {
  // In radians: neighbouring blobs stand half a radian apart, and each step turns the whole spiral
  // by another half.
  const double a = static_cast<double>(step + static_cast<std::uint32_t>(i)) / 2.0;
  column = intro::BLOB_CENTRE_COLUMN + static_cast<int>(std::nearbyint(std::cos(a) * i * intro::BLOB_RADIUS_STEP));
  row = intro::BLOB_CENTRE_ROW + static_cast<int>(std::nearbyint(std::sin(a) * i * intro::BLOB_RADIUS_STEP));
}

}  // namespace

std::uint32_t poster_tick(const contentblock::Content& content) {
  const std::uint32_t end = content.settings.end_tick;
  if (end <= intro::BLOB_START_TICK) return 0;
  // Where the blobs show: 1, else 0.
  const bool over = content.settings.blob_mode == intro::block::BlobMode::over;
  const std::vector<std::uint8_t> pixels = picture::load_stored_picture(content.picture).picture.pixels;
  std::vector<std::uint8_t> shows(pixels.size());
  for (std::size_t k = 0; k < pixels.size(); ++k) shows[k] = over || pixels[k] == 0;

  const std::vector<std::uint8_t>& sprite = content.blob_sprite;
  std::uint32_t best_tick = 0;
  std::uint64_t best = 0;
  bool found = false;
  // Rounded up, so the first step tried does not lie before the spiral's start.
  const std::uint32_t first = (intro::BLOB_START_TICK + STEP_TICKS - 1) / STEP_TICKS;
  for (std::uint32_t step = first; step * STEP_TICKS < end; ++step) {
    std::uint64_t seen = 0;
    for (int i = 1; i <= intro::BLOB_COUNT; ++i) {
      int column = 0, row = 0;
      corner(step, i, column, row);
      // Cuts the sprite at the picture's edges: a blob at column -5 starts with its own column 5,
      // and one wholly outside leaves an empty range.
      const int c0 = std::max(0, -column), c1 = std::min(intro::BLOB_SIZE, picture::WIDTH - column);
      for (int r = std::max(0, -row); r < std::min(intro::BLOB_SIZE, picture::HEIGHT - row); ++r) {
        const std::uint8_t* under = shows.data() + (row + r) * picture::WIDTH + column;
        const std::uint8_t* amount = sprite.data() + r * intro::BLOB_SIZE;
        std::uint32_t sum = 0;
        for (int c = c0; c < c1; ++c) sum += static_cast<std::uint32_t>(under[c] * amount[c]);
        seen += sum;
      }
    }
    // Only a larger sum replaces the best, so the earliest of equal steps wins; `found` lets the
    // first step count even if it shows nothing.
    if (!found || seen > best) best = seen, best_tick = step * STEP_TICKS, found = true;
  }
  return best_tick;
}

}  // namespace makeintro
