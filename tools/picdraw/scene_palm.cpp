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

// Leaflets point towards the frond's tip and droop a little.
void draw_leaflet(InkCanvas& ink, Point base, double angle, double length) {
  const double dx = std::cos(angle), dy = std::sin(angle);
  const double px = -dy, py = dx;
  const double w = length * 0.13;
  const double droop = length * 0.18;
  const Point tip{base.x + dx * length, base.y + dy * length + droop};
  const Point mid{base.x + dx * length * 0.45, base.y + dy * length * 0.45 + droop * 0.3};
  const std::vector<Point> outline{base, {mid.x + px * w, mid.y + py * w}, tip, {mid.x - px * w, mid.y - py * w}};
  Layer leaf, edge, rib;
  fill_polygon(leaf, outline);
  ink.erase(leaf);
  ink.apply(leaf, 0.22);
  std::vector<Point> closed = outline;
  closed.push_back(base);
  stroke_path(edge, closed, 0.6, 0.6);
  ink.apply(edge, 0.7);
  stroke_path(rib, {base, mid, tip}, 0.8, 0.3);
  ink.apply(rib, 0.6);
}

void draw_frond(InkCanvas& ink, const Frond& f) {
  const std::vector<Point> stem = cubic(STEM_BASE, f.control1, f.control2, f.tip, 40);
  for (std::size_t i = 6; i + 1 < stem.size(); i += 2) {
    const double t = static_cast<double>(i) / static_cast<double>(stem.size() - 1);
    const Point at = stem[i], next = stem[i + 1];
    const double heading = std::atan2(next.y - at.y, next.x - at.x);
    const double length = f.leaflet_length * std::pow(std::sin(PI * (0.15 + 0.85 * t)), 0.7);
    for (double side : {-1.0, 1.0}) draw_leaflet(ink, at, heading + side * 0.9, length);
  }
  Layer line;
  stroke_path(line, stem, 1.6, 0.5);
  ink.apply(line, 0.9);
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
      {{40, 120}, {30, 80}, {12, 52}, 15},    {{48, 120}, {58, 80}, {74, 60}, 15},
      {{36, 140}, {10, 120}, {2, 112}, 13},   {{52, 135}, {80, 110}, {98, 116}, 14},
      {{42, 110}, {46, 70}, {44, 40}, 14},    {{36, 150}, {14, 148}, {6, 160}, 11},
      {{50, 150}, {76, 140}, {86, 150}, 11},
  };
  for (const Frond& f : fronds) draw_frond(ink, f);
  draw_pot(ink);
}

}  // namespace picdraw
