// A curtain on the right, gathered at the top, held back by a tie and
// falling in folds to the floor.
#include <cmath>

#include "scene.h"
#include "scene_layout.h"

namespace picdraw {

namespace {

using namespace layout;

constexpr Point TIE{304, 120};
constexpr double RIGHT = 321;

// A line from the top of the curtain through the tie to the floor; s is 0
// at the curtain's front edge and 1 at the wall on the right.
std::vector<Point> fold_line(double s) {
  const double top_x = 266 + s * (RIGHT - 266), tie_x = TIE.x - 2 + s * (RIGHT - TIE.x + 2);
  const double foot_x = 270 + s * (RIGHT - 270);
  std::vector<Point> line = cubic({top_x, 0}, {top_x + 2, 50}, {tie_x - 10 * (1 - s), TIE.y - 40}, {tie_x, TIE.y - 5}, 28);
  const std::vector<Point> lower =
      cubic({tie_x, TIE.y + 5}, {tie_x - 6 * (1 - s), TIE.y + 40}, {foot_x + 4, 170}, {foot_x, 200}, 28);
  line.insert(line.end(), lower.begin(), lower.end());
  return line;
}

// A strip of cloth between two fold lines.
Layer strip(double s0, double s1) {
  std::vector<Point> outline = fold_line(s0);
  const std::vector<Point> back = fold_line(s1);
  outline.insert(outline.end(), back.rbegin(), back.rend());
  return solid(outline);
}

}  // namespace

void draw_curtain(InkCanvas& ink) {
  // Flat cloth with each fold's shaded side a deeper flat tone: a row of the
  // curtain is a handful of runs.
  ink.paint(strip(0, 1.2), 2);
  // The second fold's shade runs on into the wall's shadow behind the cloth.
  ink.paint(strip(0.3, 0.48), 5);
  ink.paint(strip(0.72, 1.2), 5);
  Layer edge;
  stroke_path(edge, fold_line(0), 2.0, 2.0);
  edge.harden();
  ink.paint(edge, 11);

  // The tie: a band across the gathered cloth and a tassel below it.
  const std::vector<Point> tie{{TIE.x - 4, TIE.y - 5}, {RIGHT, TIE.y - 8}, {RIGHT, TIE.y + 1}, {TIE.x - 4, TIE.y + 4}};
  ink.paint(solid(tie), 6);
  const std::vector<Point> tassel{{TIE.x - 5, TIE.y + 15}, {TIE.x - 1, TIE.y + 15}, {TIE.x + 1, TIE.y + 26}, {TIE.x - 7, TIE.y + 26}};
  ink.paint(solid(tassel), 8);
  Layer band_line;
  std::vector<Point> tie_outline = tie;
  tie_outline.push_back(tie.front());
  stroke_path(band_line, tie_outline, 1.1, 1.1);
  stroke_path(band_line, cubic({TIE.x - 2, TIE.y + 3}, {TIE.x - 5, TIE.y + 8}, {TIE.x - 4, TIE.y + 12}, {TIE.x - 3, TIE.y + 15}, 10),
              1.0, 1.0);
  std::vector<Point> tassel_outline = tassel;
  tassel_outline.push_back(tassel.front());
  stroke_path(band_line, tassel_outline, 1.0, 1.0);
  ink.apply(band_line, 0.95);
}

}  // namespace picdraw
