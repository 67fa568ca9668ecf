// A potted palm on the left, its fronds arching up beside the window.
#include <cmath>

#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

namespace {

using namespace layout;
constexpr double PI = 3.14159265358979;

constexpr Point STEM_BASE{44, 166};

struct Frond {
  Point control1, control2, tip;
  double leaflet_length;
};

// Leaflets are single brush strokes that leave the stem towards its tip
// and droop under their own weight.
void draw_leaflet(Layer& layer, Point base, double angle, double length, double droop) {
  const double dx = std::cos(angle), dy = std::sin(angle);
  const Point tip{base.x + dx * length, base.y + dy * length / ASPECT + droop * length};
  const Point bend{base.x + dx * length * 0.5, base.y + dy * length * 0.5 / ASPECT - droop * length * 0.1};
  brush_path(layer, cubic(base, bend, bend, tip, 12), 0.5, 2.4);
}

void draw_frond(InkCanvas& ink, const Frond& f) {
  const std::vector<Point> stem = cubic(STEM_BASE, f.control1, f.control2, f.tip, 60);
  Layer leaves;
  for (std::size_t i = 14; i + 1 < stem.size(); i += 4) {
    const double t = static_cast<double>(i) / static_cast<double>(stem.size() - 1);
    const Point at = stem[i], next = stem[i + 1];
    const double heading = std::atan2((next.y - at.y) * ASPECT, next.x - at.x);
    const double length = f.leaflet_length * std::pow(std::sin(PI * (0.1 + 0.9 * t)), 0.6);
    for (double side : {-1.0, 1.0}) draw_leaflet(leaves, at, heading + side * 0.7, length, 0.3 + 0.25 * t);
  }
  Layer line;
  stroke_path(line, stem, 1.5, 0.5);
  ink.apply(leaves, 0.7);
  ink.apply(line, 0.95);
}

void draw_pot(InkCanvas& ink) {
  const std::vector<Point> body{{20, 172}, {68, 172}, {62, 201}, {26, 201}};
  const std::vector<Point> rim{{16, 164}, {72, 164}, {71, 172}, {17, 172}};
  Layer body_mask, rim_mask, shade, lines;
  fill_polygon(body_mask, body);
  fill_polygon(rim_mask, rim);
  ink.erase(body_mask);
  ink.erase(rim_mask);
  // Rounded body: shade darker towards both sides, most on the left.
  hatch(shade, body_mask, PI / 2 - 0.08, 1.7, 0.6);
  Layer side_shade;
  for (int y = 164; y < 200; ++y) {
    for (int x = 16; x < 73; ++x) {
      const double u = (x + 0.5 - 16) / 56.0;
      side_shade.raise(x, y, std::max(0.0, 1.0 - u * 2.2) + std::max(0.0, u * 2.5 - 1.9));
    }
  }
  shade.clip(side_shade);
  ink.apply(shade, 0.8);
  Layer rim_shade;
  hatch(rim_shade, rim_mask, 0.0, 1.5, 0.5);
  ink.apply(rim_shade, 0.35);
  stroke_path(lines, {{20, 172}, {26, 201}}, 1.3, 1.3);
  stroke_path(lines, {{68, 172}, {62, 201}}, 1.3, 1.3);
  stroke_path(lines, {rim[0], rim[1], rim[2], rim[3], rim[0]}, 1.2, 1.2);
  ink.apply(lines, 0.95);
}

}  // namespace

void draw_palm(InkCanvas& ink) {
  // Back fronds first, so that the front ones cover them.
  const Frond fronds[] = {
      {{44, 110}, {40, 70}, {30, 44}, 20},    {{40, 120}, {10, 80}, {-4, 78}, 20},
      {{50, 115}, {70, 66}, {96, 70}, 20},    {{38, 140}, {10, 120}, {-2, 138}, 16},
      {{50, 130}, {84, 100}, {100, 122}, 18}, {{46, 130}, {52, 86}, {66, 50}, 18},
  };
  for (const Frond& f : fronds) draw_frond(ink, f);
  draw_pot(ink);
}

}  // namespace picdraw
