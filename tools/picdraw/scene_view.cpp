// What the window looks out on: the sea to a low horizon, a headland on the
// right, a sailing boat and a few gulls. The sky and most of the sea are
// left white for the blob spiral; everything is clipped to the opening.
#include <cmath>

#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

namespace {

using namespace layout;

void draw_sea(InkCanvas& ink) {
  const double left = WINDOW_CENTRE_X - OPENING_HALF_WIDTH, right = WINDOW_CENTRE_X + OPENING_HALF_WIDTH;
  Layer horizon = solid_box(left, HORIZON_Y, right, HORIZON_Y + 1);
  horizon.clip(opening_mask());
  ink.paint(horizon, 9);
  // Ripples: a few dashes of whole rows that grow longer and darker and
  // lie further apart towards the viewer.
  Random random(20240611);
  for (double y = HORIZON_Y + 3; y < SILL_Y - 1; y += std::floor(2 + (y - HORIZON_Y) * 0.2)) {
    const double depth = (y - HORIZON_Y) / (SILL_Y - HORIZON_Y);  // 0 far, 1 near
    Layer row;
    double x = left + random.between(-10, 20);
    while (x < right) {
      const double length = std::floor(6 + depth * 16 * random.between(0.6, 1.2));
      row.merge(solid_box(std::floor(x), y, std::floor(x) + length, y + 1));
      x += length + random.between(14, 34) * (1.2 - 0.5 * depth);
    }
    row.clip(opening_mask());
    ink.paint(row, static_cast<int>(std::lround(3 + depth * 4)));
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
  // Lit from the upper right: the face towards the viewer is a flat light
  // tone, the slope below the summit a deeper one.
  Layer land = solid(body);
  Layer slope = solid({{204, HORIZON_Y}, {212, HORIZON_Y - 9}, {226, HORIZON_Y - 16}, {222, HORIZON_Y - 6},
                       {230, HORIZON_Y}});
  slope.clip(land);
  Layer line;
  stroke_path(line, ridge, 1.0, 1.4);
  // A far island on the left, a pale flat shape.
  Layer island = solid(cubic({112, HORIZON_Y}, {117, HORIZON_Y - 5}, {124, HORIZON_Y - 5}, {131, HORIZON_Y}, 16));
  for (Layer* l : {&land, &slope, &line, &island}) l->clip(opening_mask());
  ink.paint(island, 2);
  ink.paint(land, 3);
  ink.paint(slope, 5);
  ink.apply(line, 0.85);
}

void draw_boat(InkCanvas& ink) {
  const Point at{146, HORIZON_Y + 6};
  const std::vector<Point> main_sail{{at.x + 1, at.y - 20}, {at.x + 1, at.y - 2}, {at.x + 10, at.y - 2}};
  const std::vector<Point> jib{{at.x - 1, at.y - 17}, {at.x - 1, at.y - 2}, {at.x - 7, at.y - 2}};
  const std::vector<Point> hull{{at.x - 9, at.y - 1}, {at.x + 12, at.y - 1}, {at.x + 7, at.y + 2}, {at.x - 5, at.y + 2}};
  // The main sail in the light stays paper; the jib is in its shadow.
  ink.paint(solid(main_sail), 0);
  ink.paint(solid(jib), 3);
  ink.paint(solid(hull), 9);
  Layer lines;
  stroke_segment(lines, {at.x + 0.5, at.y - 21}, {at.x + 0.5, at.y}, 1.0, 1.0);
  stroke_path(lines, {main_sail[0], main_sail[2], main_sail[1]}, 0.8, 0.8);
  stroke_path(lines, {jib[0], jib[2]}, 0.8, 0.8);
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
  draw_sea(ink);
  draw_headland(ink);
  draw_boat(ink);
  Layer gulls;
  draw_gull(gulls, {128, 84}, 11, 0.5);
  draw_gull(gulls, {140, 77}, 8, -0.4);
  draw_gull(gulls, {214, 104}, 7, 0.3);
  ink.apply(gulls, 0.85);
}

}  // namespace picdraw
