// Where the window sits: shared by the parts of the scene that meet it.
#pragma once

#include <vector>

#include "layer.h"
#include "shapes.h"

namespace picdraw::layout {

constexpr double WINDOW_CENTRE_X = 172;  // close to the spiral's centre column 176
constexpr double OPENING_HALF_WIDTH = 68;
constexpr double SPRING_Y = 104;  // where the arch meets the straight jambs
constexpr double SILL_Y = 172;    // top of the sill, bottom of the opening
constexpr double FRAME_WIDTH = 11;
constexpr double HORIZON_Y = 148;

// Outline of an arch-topped shape half_width wide, from the spring line
// down to bottom.
inline std::vector<Point> arch_outline(double half_width, double bottom) {
  std::vector<Point> out = arc({WINDOW_CENTRE_X, SPRING_Y}, half_width, half_width / ASPECT, 3.14159265358979,
                               2 * 3.14159265358979, 64);
  out.push_back({WINDOW_CENTRE_X + half_width, bottom});
  out.push_back({WINDOW_CENTRE_X - half_width, bottom});
  return out;
}

inline Layer opening_mask() {
  Layer mask;
  fill_polygon(mask, arch_outline(OPENING_HALF_WIDTH, SILL_Y));
  return mask;
}

// A small deterministic generator (64-bit LCG), the same on every machine.
class Random {
 public:
  explicit Random(unsigned long long seed) : state_(seed) {}
  double next() {  // 0 <= value < 1
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  double between(double lo, double hi) { return lo + (hi - lo) * next(); }

 private:
  unsigned long long state_;
};

}  // namespace picdraw::layout
