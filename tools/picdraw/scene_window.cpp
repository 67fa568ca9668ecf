// The arched window: a moulded stone frame with voussoirs and a keystone,
// the shaded depth of the wall inside the opening, and the sill. Faces are
// flat tones; the jambs stand on whole pixels so that their lines are crisp.
#include <algorithm>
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

Layer arch_shape(double half_width) {
  Layer shape;
  fill_polygon(shape, arch_outline(half_width, SILL_Y));
  return shape;
}

void draw_frame(InkCanvas& ink) {
  const double inner = OPENING_HALF_WIDTH, middle = inner + 4, outer = inner + FRAME_WIDTH;
  // The voussoir ring in light, the moulding inside it a shade deeper.
  Layer ring = arch_shape(outer), moulding = arch_shape(middle);
  ring.cut(moulding);
  moulding.cut(arch_shape(inner));
  // Crisp: the lines drawn over them carry the anti-aliasing.
  ring.harden();
  moulding.harden();
  ink.paint(ring, 2);
  ink.paint(moulding, 5);

  Layer strong, fine;
  stroke_path(strong, frame_line(outer, SILL_Y), 2.0, 2.0);
  // Voussoir joints across the ring; the top one is the keystone.
  constexpr int STONES = 13;
  for (int k = 1; k < STONES; ++k) {
    if (k == STONES / 2 || k == STONES / 2 + 1) continue;
    const double a = PI + PI * k / STONES;
    stroke_segment(fine, on_arch(middle, a), on_arch(outer, a), 1.0, 1.0);
  }
  // Jamb blocks below the spring line: whole rows, so they are runs.
  for (double y = SPRING_Y + 14; y < SILL_Y - 4; y += 14) {
    for (double side : {-1.0, 1.0}) {
      const double x0 = WINDOW_CENTRE_X + side * middle, x1 = WINDOW_CENTRE_X + side * outer;
      fine.merge(solid_box(std::min(x0, x1), y, std::max(x0, x1), y + 1));
    }
  }
  ink.apply(fine, 0.5);
  ink.apply(strong, 0.9);

  // Keystone, standing a little proud of the arch.
  const double a0 = PI * 1.5 - PI / STONES, a1 = PI * 1.5 + PI / STONES;
  const std::vector<Point> key{on_arch(inner - 1, a0 + 0.05), on_arch(outer + 4, a0), on_arch(outer + 4, a1),
                               on_arch(inner - 1, a1 - 0.05)};
  ink.paint(solid(key), 3);
  std::vector<Point> closed = key;
  closed.push_back(key.front());
  Layer key_line;
  stroke_path(key_line, closed, 1.5, 1.5);
  ink.apply(key_line, 0.9);
}

// The wall's depth inside the opening, lit from the upper right: a flat
// shaded band along the left jamb and the left half of the arch.
void draw_reveal(InkCanvas& ink) {
  Layer band = opening_mask();
  Layer inner_face;
  std::vector<Point> shifted = arch_outline(OPENING_HALF_WIDTH - 1, SILL_Y + 10);
  for (Point& p : shifted) p = {p.x + 8, p.y + 5};
  fill_polygon(inner_face, shifted);
  band.cut(inner_face);
  band.harden();
  ink.paint(band, 3);
}

void draw_sill(InkCanvas& ink) {
  const double half = OPENING_HALF_WIDTH + FRAME_WIDTH + 7;
  const double left = WINDOW_CENTRE_X - half, right = WINDOW_CENTRE_X + half;
  const double top = SILL_Y, front = SILL_Y + 5, bottom = SILL_Y + 12;
  // The shadow the sill casts on the wall below it.
  ink.paint(solid({{left + 2, bottom}, {right, bottom}, {right - 6, bottom + 5}, {left + 8, bottom + 5}}), 4);
  ink.paint(solid({{left + 5, top}, {right - 5, top}, {right, front}, {left, front}}), 2);
  ink.paint(solid_box(left, front, right, bottom), 6);
  Layer lines;
  stroke_path(lines, {{left + 5, top}, {right - 5, top}, {right, front}, {right, bottom}, {left, bottom}, {left, front},
                      {left + 5, top}},
              2.0, 2.0);
  stroke_segment(lines, {left, front}, {right, front}, 1.0, 1.0);
  ink.apply(lines, 0.9);
}

}  // namespace

void draw_window(InkCanvas& ink) {
  draw_reveal(ink);
  draw_frame(ink);
  draw_sill(ink);
}

}  // namespace picdraw
