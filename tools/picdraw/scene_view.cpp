// What the window looks out on: the sea to a low horizon, a headland on the
// right, a sailing boat and a few gulls. The sky is left white for the
// blob spiral; everything is clipped to the opening.
#include <cmath>

#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

namespace {

using namespace layout;
constexpr double PI = 3.14159265358979;

void draw_sea(Layer& lines, Layer& faint) {
  const double left = WINDOW_CENTRE_X - OPENING_HALF_WIDTH, right = WINDOW_CENTRE_X + OPENING_HALF_WIDTH;
  stroke_segment(lines, {left, HORIZON_Y}, {right, HORIZON_Y}, 0.9, 0.9);
  // Ripples: short dashes that grow longer and closer towards the viewer.
  Random random(20240611);
  for (double y = HORIZON_Y + 3; y < SILL_Y; y += 1.0 + (y - HORIZON_Y) * 0.08) {
    const double depth = (y - HORIZON_Y) / (SILL_Y - HORIZON_Y);  // 0 far, 1 near
    double x = left + random.between(-6, 4);
    while (x < right) {
      const double length = 3 + depth * 12 * random.between(0.5, 1.2);
      stroke_segment(depth < 0.35 ? faint : lines, {x, y}, {x + length, y + random.between(-0.3, 0.3)}, 0.6, 0.6 + depth * 0.4);
      x += length + random.between(6, 16) * (1.3 - depth);
    }
  }
}

void draw_headland(InkCanvas& ink) {
  const double right = WINDOW_CENTRE_X + OPENING_HALF_WIDTH;
  std::vector<Point> ridge = cubic({188, HORIZON_Y}, {204, HORIZON_Y - 4}, {212, HORIZON_Y - 17}, {226, HORIZON_Y - 16});
  for (const Point& p : cubic({226, HORIZON_Y - 16}, {234, HORIZON_Y - 15}, {238, HORIZON_Y - 10}, {right + 4, HORIZON_Y - 9})) {
    ridge.push_back(p);
  }
  std::vector<Point> body = ridge;
  body.push_back({right + 4, HORIZON_Y});
  Layer land, shade, line;
  fill_polygon(land, body);
  hatch(shade, land, -0.9, 2.4, 0.6);
  stroke_path(line, ridge, 0.6, 1.1);
  // A far island on the left, only an outline.
  stroke_path(line, cubic({112, HORIZON_Y}, {117, HORIZON_Y - 5}, {124, HORIZON_Y - 5}, {131, HORIZON_Y}, 16), 0.6, 0.6);
  shade.clip(opening_mask());
  line.clip(opening_mask());
  ink.erase(land);
  ink.apply(shade, 0.4);
  ink.apply(line, 0.85);
}

void draw_boat(InkCanvas& ink) {
  const Point at{146, HORIZON_Y + 6};
  Layer sail, lines;
  const std::vector<Point> main_sail{{at.x + 1, at.y - 20}, {at.x + 1, at.y - 2}, {at.x + 10, at.y - 2}};
  const std::vector<Point> jib{{at.x - 1, at.y - 17}, {at.x - 1, at.y - 2}, {at.x - 7, at.y - 2}};
  fill_polygon(sail, main_sail);
  fill_polygon(sail, jib);
  ink.erase(sail);
  Layer sail_shade;
  hatch(sail_shade, sail, PI / 2, 1.8, 0.5);
  ink.apply(sail_shade, 0.3);
  stroke_segment(lines, {at.x, at.y - 21}, {at.x, at.y}, 0.8, 0.8);
  stroke_path(lines, {main_sail[0], main_sail[2], main_sail[1]}, 0.7, 0.7);
  stroke_path(lines, {jib[0], jib[2]}, 0.7, 0.7);
  stroke_path(lines, cubic({at.x - 9, at.y - 1}, {at.x - 4, at.y + 2.5}, {at.x + 6, at.y + 2.5}, {at.x + 12, at.y - 1}, 16),
              1.0, 1.0);
  ink.apply(lines, 0.9);
}

void draw_gull(Layer& layer, Point at, double span, double tilt) {
  const double s = span / 2;
  const Point left_tip{at.x - s, at.y - s * 0.35 + tilt}, right_tip{at.x + s, at.y - s * 0.35 - tilt};
  brush_path(layer, cubic(left_tip, {at.x - s * 0.6, at.y - s * 0.7}, {at.x - s * 0.25, at.y - s * 0.5}, at, 12), 0.4, 1.3);
  brush_path(layer, cubic(at, {at.x + s * 0.25, at.y - s * 0.5}, {at.x + s * 0.6, at.y - s * 0.7}, right_tip, 12), 0.4, 1.3);
}

}  // namespace

void draw_view(InkCanvas& ink) {
  Layer lines, faint;
  draw_sea(lines, faint);
  lines.clip(opening_mask());
  faint.clip(opening_mask());
  ink.apply(faint, 0.45);
  ink.apply(lines, 0.7);
  draw_headland(ink);
  draw_boat(ink);
  Layer gulls;
  draw_gull(gulls, {128, 84}, 11, 0.5);
  draw_gull(gulls, {140, 77}, 8, -0.4);
  draw_gull(gulls, {214, 104}, 7, 0.3);
  ink.apply(gulls, 0.85);
}

}  // namespace picdraw
