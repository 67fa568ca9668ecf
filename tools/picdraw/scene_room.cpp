// The room around the window: a skirting board along the floor and a thin
// double border that frames the picture like a plate in a book.
#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

void draw_floor(InkCanvas& ink) {
  constexpr double TOP = 190, LOWER = 193;
  Layer board, lines;
  fill_polygon(board, {{0, LOWER}, {320, LOWER}, {320, 200}, {0, 200}});
  Layer shade;
  hatch(shade, board, 0.0, 2.0, 0.6);
  ink.apply(shade, 0.3);
  stroke_segment(lines, {0, TOP}, {320, TOP}, 1.0, 1.0);
  stroke_segment(lines, {0, LOWER}, {320, LOWER}, 0.8, 0.8);
  ink.apply(lines, 0.7);
}

void draw_border(InkCanvas& ink) {
  Layer border;
  stroke_path(border, {{1.5, 1.5}, {318.5, 1.5}, {318.5, 198.5}, {1.5, 198.5}, {1.5, 1.5}}, 1.2, 1.2);
  stroke_path(border, {{4, 4}, {316, 4}, {316, 196}, {4, 196}, {4, 4}}, 0.6, 0.6);
  ink.apply(border, 0.9);
}

}  // namespace picdraw
