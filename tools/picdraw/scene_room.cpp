// The room around the window: the skirting and floor boards along the
// bottom, and a solid border that frames the picture like a plate in a book.
#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

void draw_floor(InkCanvas& ink) {
  // Horizontal bands only: each row of them is a few long runs.
  ink.paint(solid_box(0, 190, 320, 191), 8);  // top of the skirting
  ink.paint(solid_box(0, 191, 320, 194), 3);
  ink.paint(solid_box(0, 194, 320, 195), 6);
  ink.paint(solid_box(0, 195, 320, 200), 2);  // the floor boards
}

void draw_border(InkCanvas& ink) {
  // At the very edge, so that the right side of one row and the left side of
  // the next are a single run.
  constexpr double EDGE = 3;
  Layer frame = solid_box(0, 0, 320, EDGE);
  frame.merge(solid_box(0, 200 - EDGE, 320, 200));
  frame.merge(solid_box(0, 0, EDGE, 200));
  frame.merge(solid_box(320 - EDGE, 0, 320, 200));
  ink.paint(frame, 10);
}

}  // namespace picdraw
