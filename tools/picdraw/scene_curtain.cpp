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

}  // namespace

void draw_curtain(InkCanvas& ink) {
  std::vector<Point> cloth = fold_line(0);
  cloth.push_back({RIGHT, 200});
  cloth.push_back({RIGHT, 0});
  Layer mask;
  fill_polygon(mask, cloth);
  ink.erase(mask);

  Layer edge, folds, shade;
  stroke_path(edge, fold_line(0), 1.6, 1.6);
  constexpr double FOLDS[] = {0.16, 0.3, 0.47, 0.62, 0.8};
  for (double s : FOLDS) {
    stroke_path(folds, fold_line(s), 0.9, 0.9);
    // Each fold turns away from the light: fine lines on its shaded side.
    for (int k = 1; k <= 3; ++k) {
      Layer line;
      stroke_path(line, fold_line(s + 0.025 * k), 0.6, 0.6);
      line.scale(1.0 - 0.25 * k);
      ink.apply(line, 0.5);
    }
  }
  Layer hem;
  hatch(hem, mask, 1.35, 2.6, 0.5);
  ink.apply(hem, 0.18);
  ink.apply(folds, 0.75);
  ink.apply(edge, 0.95);

  // The tie: a band across the gathered cloth and a tassel below it.
  Layer band, band_line;
  const std::vector<Point> tie{{TIE.x - 4, TIE.y - 5}, {RIGHT, TIE.y - 8}, {RIGHT, TIE.y + 1}, {TIE.x - 4, TIE.y + 4}};
  fill_polygon(band, tie);
  ink.erase(band);
  Layer band_shade;
  hatch(band_shade, band, -0.7, 1.7, 0.6);
  ink.apply(band_shade, 0.6);
  std::vector<Point> tie_outline = tie;
  tie_outline.push_back(tie.front());
  stroke_path(band_line, tie_outline, 1.1, 1.1);
  stroke_path(band_line, cubic({TIE.x - 2, TIE.y + 3}, {TIE.x - 5, TIE.y + 8}, {TIE.x - 4, TIE.y + 12}, {TIE.x - 3, TIE.y + 15}, 10),
              0.9, 0.9);
  Layer tassel;
  fill_polygon(tassel, {{TIE.x - 5, TIE.y + 15}, {TIE.x - 1, TIE.y + 15}, {TIE.x + 1, TIE.y + 26}, {TIE.x - 7, TIE.y + 26}});
  ink.erase(tassel);
  Layer tassel_lines;
  hatch(tassel_lines, tassel, 1.57, 1.5, 0.6);
  ink.apply(tassel_lines, 0.75);
  stroke_path(band_line, {{TIE.x - 5, TIE.y + 15}, {TIE.x - 1, TIE.y + 15}, {TIE.x + 1, TIE.y + 26}, {TIE.x - 7, TIE.y + 26},
                          {TIE.x - 5, TIE.y + 15}},
              0.9, 0.9);
  ink.apply(band_line, 0.95);
}

}  // namespace picdraw
