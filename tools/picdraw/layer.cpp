/*
 * Composes a picture from coverage masks: shapes are raised into a Layer, layers are combined with
 * each other, and InkCanvas lays them down as ink density, which shades() finally turns into
 * palette indices.
 */
#include "layer.h"

#include <algorithm>
#include <cmath>

namespace picdraw {

namespace {

// Ink fainter than this stays paper: the faintest shade would only leave a
// pale fringe around lines where the blob spiral shows through the paper.
constexpr float FAINTEST_INK = 0.07f;

}  // namespace

// Keeps the larger coverage, so overlapping strokes do not add up and their order does not matter.
void Layer::raise(int x, int y, double c) {
  if (!inside(x, y)) return;
  float& v = cover_[index(x, y)];
  v = std::max(v, static_cast<float>(std::clamp(c, 0.0, 1.0)));
}

// Not clamped: a factor above 1 can push coverage out of the 0 to 1 range.
void Layer::scale(double factor) {
  for (float& v : cover_) v = static_cast<float>(v * factor);
}

void Layer::merge(const Layer& other) {
  for (std::size_t k = 0; k < cover_.size(); ++k) cover_[k] = std::max(cover_[k], other.cover_[k]);
}

void Layer::clip(const Layer& mask) {
  for (std::size_t k = 0; k < cover_.size(); ++k) cover_[k] *= mask.cover_[k];
}

// The complement of clip: coverage 0.8 under a mask of 0.25 leaves 0.6 here and 0.2 there.
void Layer::cut(const Layer& mask) {
  for (std::size_t k = 0; k < cover_.size(); ++k) cover_[k] *= 1.0f - mask.cover_[k];
}

void Layer::harden() {
  for (float& v : cover_) v = v >= 0.5f ? 1.0f : 0.0f;
}

// Opaque: it replaces what lies below in proportion to coverage, so a light shade can lighten dark
// ink.
void InkCanvas::paint(const Layer& layer, int shade) {
  const double tone = static_cast<double>(std::clamp(shade, 0, INK_SHADES)) / INK_SHADES;
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      float& d = density_[std::size_t(y) * CANVAS_WIDTH + std::size_t(x)];
      const double c = layer.at(x, y);
      d = static_cast<float>(d * (1.0 - c) + tone * c);
    }
  }
}

// Transparent: it multiplies the paper still showing, so ink only builds up. Density 0.5 with
// coverage 0.5 gives 0.75.
void InkCanvas::apply(const Layer& layer, double strength) {
  for (int y = 0; y < CANVAS_HEIGHT; ++y) {
    for (int x = 0; x < CANVAS_WIDTH; ++x) {
      float& d = density_[std::size_t(y) * CANVAS_WIDTH + std::size_t(x)];
      const double c = std::clamp(layer.at(x, y) * strength, 0.0, 1.0);
      d = static_cast<float>(1.0 - (1.0 - d) * (1.0 - c));
    }
  }
}

std::vector<std::uint8_t> InkCanvas::shades() const {
  std::vector<std::uint8_t> out(density_.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    // With 12 shades, rounding alone would already give shade 1 from about 0.042.
    const long level = density_[k] < FAINTEST_INK ? 0 : std::lround(density_[k] * INK_SHADES);
    out[k] = static_cast<std::uint8_t>(std::clamp(level, 0L, long{INK_SHADES}));
  }
  return out;
}

}  // namespace picdraw
