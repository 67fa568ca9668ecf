// The arched window: a moulded stone frame with voussoirs and a keystone,
// the shaded depth of the wall inside the opening, and the sill.
#include <cmath>

#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

namespace {

using namespace layout;
constexpr double PI = 3.14159265358979;

// The arch and both jambs of an outline, without its bottom edge.
std::vector<Point> frame_line(double half_width, double bottom) {
  std::vector<Point> line{{WINDOW_CENTRE_X - half_width, bottom}};
  for (const Point& p : arc({WINDOW_CENTRE_X, SPRING_Y}, half_width, half_width / ASPECT, PI, 2 * PI, 64)) {
    line.push_back(p);
  }
  line.push_back({WINDOW_CENTRE_X + half_width, bottom});
  return line;
}

Point on_arch(double radius, double angle) {
  return {WINDOW_CENTRE_X + radius * std::cos(angle), SPRING_Y + radius / ASPECT * std::sin(angle)};
}

void draw_frame(InkCanvas& ink) {
  const double inner = OPENING_HALF_WIDTH, middle = inner + 4, outer = inner + FRAME_WIDTH;
  Layer strong, fine;
  stroke_path(strong, frame_line(outer, SILL_Y), 1.6, 1.6);
  stroke_path(strong, frame_line(inner, SILL_Y), 1.2, 1.2);
  stroke_path(fine, frame_line(middle, SILL_Y), 0.8, 0.8);
  // Voussoir joints between the middle and outer lines; the top one is the keystone.
  constexpr int STONES = 13;
  for (int k = 1; k < STONES; ++k) {
    if (k == STONES / 2 || k == STONES / 2 + 1) continue;
    const double a = PI + PI * k / STONES;
    stroke_segment(fine, on_arch(middle, a), on_arch(outer, a), 0.8, 0.8);
  }
  // Jamb blocks below the spring line.
  for (double y = SPRING_Y + 14; y < SILL_Y - 4; y += 14) {
    for (double side : {-1.0, 1.0}) {
      stroke_segment(fine, {WINDOW_CENTRE_X + side * middle, y}, {WINDOW_CENTRE_X + side * outer, y}, 0.8, 0.8);
    }
  }
  ink.apply(fine, 0.6);
  ink.apply(strong, 0.95);

  // Keystone, standing a little proud of the arch.
  const double a0 = PI * 1.5 - PI / STONES, a1 = PI * 1.5 + PI / STONES;
  const std::vector<Point> key{on_arch(inner - 1, a0 + 0.05), on_arch(outer + 4, a0), on_arch(outer + 4, a1),
                               on_arch(inner - 1, a1 - 0.05)};
  Layer key_face, key_line;
  fill_polygon(key_face, key);
  Layer key_shade;
  hatch(key_shade, key_face, PI / 2, 2.0, 0.7);
  ink.erase(key_face);
  ink.apply(key_shade, 0.35);
  std::vector<Point> closed = key;
  closed.push_back(key.front());
  stroke_path(key_line, closed, 1.2, 1.2);
  ink.apply(key_line, 0.9);
}

// The wall's depth inside the opening, lit from the upper right: a shaded
// band along the left jamb and the left half of the arch.
void draw_reveal(InkCanvas& ink) {
  Layer band = opening_mask();
  Layer inner_face;
  std::vector<Point> shifted = arch_outline(OPENING_HALF_WIDTH - 1, SILL_Y + 10);
  for (Point& p : shifted) p = {p.x + 8, p.y + 5};
  fill_polygon(inner_face, shifted);
  band.cut(inner_face);
  Layer lines;
  hatch(lines, band, PI / 2, 2.2, 0.7);
  ink.apply(lines, 0.55);
  Layer edge;
  const std::vector<Point> edge_line = arc({WINDOW_CENTRE_X + 8, SPRING_Y + 5}, OPENING_HALF_WIDTH - 1,
                                           (OPENING_HALF_WIDTH - 1) / ASPECT, PI, PI * 1.62, 40);
  stroke_path(edge, edge_line, 0.8, 0.3);
  stroke_segment(edge, {WINDOW_CENTRE_X + 8 - OPENING_HALF_WIDTH + 1, SPRING_Y + 5},
                 {WINDOW_CENTRE_X + 8 - OPENING_HALF_WIDTH + 1, SILL_Y}, 0.8, 0.8);
  edge.clip(opening_mask());
  ink.apply(edge, 0.6);
}

void draw_sill(InkCanvas& ink) {
  const double half = OPENING_HALF_WIDTH + FRAME_WIDTH + 7;
  const double left = WINDOW_CENTRE_X - half, right = WINDOW_CENTRE_X + half;
  const double top = SILL_Y, front = SILL_Y + 5, bottom = SILL_Y + 12;
  Layer top_face, front_face, lines;
  fill_polygon(top_face, {{left + 5, top}, {right - 5, top}, {right, front}, {left, front}});
  fill_polygon(front_face, {{left, front}, {right, front}, {right, bottom}, {left, bottom}});
  ink.erase(top_face);
  ink.erase(front_face);
  Layer shade;
  hatch(shade, front_face, 0.0, 1.6, 0.8);
  ink.apply(shade, 0.7);
  Layer top_shade;
  hatch(top_shade, top_face, 0.0, 2.5, 0.5);
  ink.apply(top_shade, 0.25);
  stroke_path(lines, {{left + 5, top}, {right - 5, top}, {right, front}, {right, bottom}, {left, bottom}, {left, front},
                      {left + 5, top}},
              1.3, 1.3);
  stroke_segment(lines, {left, front}, {right, front}, 1.0, 1.0);
  ink.apply(lines, 0.95);
  // The shadow the sill casts on the wall below it.
  Layer cast;
  fill_polygon(cast, {{left + 2, bottom}, {right, bottom}, {right - 6, bottom + 5}, {left + 8, bottom + 5}});
  Layer cast_lines;
  hatch(cast_lines, cast, -0.5, 2.0, 0.6);
  ink.apply(cast_lines, 0.45);
}

}  // namespace

void draw_window(InkCanvas& ink) {
  draw_reveal(ink);
  draw_frame(ink);
  draw_sill(ink);
}

}  // namespace picdraw
