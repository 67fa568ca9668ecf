// Anti-aliased shapes drawn into a Layer: strokes of varying width along
// segments and curves, filled polygons.
#pragma once

#include <vector>

#include "layer.h"

namespace picdraw {

// Display pixels of mode 13h are 1.2 times taller than wide; a circle of
// radius r pixels across is r / ASPECT pixels tall.
constexpr double ASPECT = 1.2;

// A stroke from a to b whose width goes from width_a to width_b (pixels).
void stroke_segment(Layer& layer, Point a, Point b, double width_a, double width_b);

// A stroke through the points; width runs linearly from start to end.
void stroke_path(Layer& layer, const std::vector<Point>& points, double width_start, double width_end);

// Like stroke_path, swelling to width_mid halfway: a brush stroke.
void brush_path(Layer& layer, const std::vector<Point>& points, double width_ends, double width_mid);

std::vector<Point> cubic(Point p0, Point p1, Point p2, Point p3, int steps = 32);

// Points of an ellipse arc, angles in radians, y growing downwards.
std::vector<Point> arc(Point centre, double radius_x, double radius_y, double from, double to, int steps = 48);

// Even-odd fill with 4 x 4 samples per pixel.
void fill_polygon(Layer& layer, const std::vector<Point>& outline);

// A crisp filled shape: whole pixels only, so each row of it is one run.
Layer solid(const std::vector<Point>& outline);
// A crisp rectangle of whole pixels, x0 <= x < x1, y0 <= y < y1.
Layer solid_box(double x0, double y0, double x1, double y1);

}  // namespace picdraw
