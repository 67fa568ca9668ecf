// A potted palm on the left, its fronds arching up beside the window.
#include <algorithm>
#include <cmath>

#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

namespace {

using namespace layout;
constexpr double PI = 3.14159265358979;

constexpr Point STEM_BASE{44, 166};
constexpr std::size_t LEAFLET_STEP = 5;  // stem points between leaflets
constexpr double LEAFLET_ANGLE = 0.95;   // radians off the stem; wide angles lie close to the rows
constexpr double NOTCH_DEPTH = 0.4;      // how far out the leaflets part, of their length

struct Frond {
  Point control1, control2, tip;
  double leaflet_length;
};

// Where a leaflet that leaves the stem at base ends: it droops under its
// own weight.
Point leaflet_point(Point base, double angle, double length, double droop) {
  return {base.x + std::cos(angle) * length, base.y + std::sin(angle) * length / ASPECT + droop * length};
}

// One side of a frond as a single flat shape: the leaflets' tips with the
// notches between them, back along the stem. Each row crossing it is one
// run, where separate leaflets would each be a run and a gap.
std::vector<Point> half_frond(const std::vector<Point>& stem, double leaflet_length, double side) {
  std::vector<Point> outline;
  const std::size_t first = 14;
  outline.push_back(stem[first]);
  for (std::size_t i = first; i + 1 < stem.size(); i += LEAFLET_STEP) {
    const double t = static_cast<double>(i) / static_cast<double>(stem.size() - 1);
    const Point at = stem[i], next = stem[i + 1];
    const double heading = std::atan2((next.y - at.y) * ASPECT, next.x - at.x);
    const double length = leaflet_length * std::pow(std::sin(PI * (0.1 + 0.9 * t)), 0.6);
    const double droop = 0.3 + 0.25 * t;
    outline.push_back(leaflet_point(at, heading + side * LEAFLET_ANGLE, length, droop));
    const std::size_t mid = std::min(i + LEAFLET_STEP / 2, stem.size() - 1);
    outline.push_back(leaflet_point(stem[mid], heading + side * LEAFLET_ANGLE, length * NOTCH_DEPTH, droop));
  }
  for (std::size_t i = stem.size(); i-- > first;) outline.push_back(stem[i]);
  return outline;
}

void draw_frond(InkCanvas& ink, const Frond& f) {
  const std::vector<Point> stem = cubic(STEM_BASE, f.control1, f.control2, f.tip, 60);
  // The side turned towards the light (upper right) in a paler tone.
  const Point a = stem[stem.size() / 2], b = stem[stem.size() / 2 + 1];
  const double heading = std::atan2((b.y - a.y) * ASPECT, b.x - a.x);
  auto lightness = [heading](double side) {
    const double angle = heading + side * LEAFLET_ANGLE;
    return std::cos(angle) - std::sin(angle);
  };
  const double lit_side = lightness(1.0) > lightness(-1.0) ? 1.0 : -1.0;
  ink.paint(solid(half_frond(stem, f.leaflet_length, -lit_side)), 8);
  ink.paint(solid(half_frond(stem, f.leaflet_length, lit_side)), 5);
  // A crisp stem: inside the frond's tones its edge would not show.
  Layer line;
  stroke_path(line, stem, 2.4, 1.6);
  line.harden();
  ink.paint(line, 11);
}

void draw_pot(InkCanvas& ink) {
  const std::vector<Point> body{{20, 172}, {68, 172}, {62, 201}, {26, 201}};
  const std::vector<Point> rim{{16, 164}, {72, 164}, {71, 172}, {17, 172}};
  // Rounded body in three flat tones, deepest on the left away from the
  // light; the rim a pale band.
  const Layer body_mask = solid(body);
  ink.paint(body_mask, 2);
  Layer left_side = solid({{20, 172}, {33, 172}, {36, 201}, {26, 201}});
  Layer right_side = solid({{60, 172}, {68, 172}, {62, 201}, {57, 201}});
  left_side.clip(body_mask);
  right_side.clip(body_mask);
  ink.paint(left_side, 6);
  ink.paint(right_side, 4);
  ink.paint(solid(rim), 3);
  ink.paint(solid({{16, 164}, {28, 164}, {29, 172}, {17, 172}}), 5);
  Layer lines;
  stroke_path(lines, {{20, 172}, {26, 201}}, 1.5, 1.5);
  stroke_path(lines, {{68, 172}, {62, 201}}, 1.5, 1.5);
  stroke_path(lines, {rim[0], rim[1], rim[2], rim[3], rim[0]}, 1.5, 1.5);
  ink.apply(lines, 0.95);
}

}  // namespace

void draw_palm(InkCanvas& ink) {
  // Back fronds first, so that the front ones cover them.
  const Frond fronds[] = {
      {{44, 110}, {40, 70}, {30, 44}, 20},    {{40, 120}, {10, 80}, {-4, 78}, 20},
      {{50, 115}, {70, 66}, {96, 70}, 20},     
      {{50, 130}, {84, 100}, {100, 122}, 18}, {{46, 130}, {52, 86}, {66, 50}, 18},
  };
  for (const Frond& f : fronds) draw_frond(ink, f);
  draw_pot(ink);
}

}  // namespace picdraw
