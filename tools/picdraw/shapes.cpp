/*
 * Turns geometry into pixel coverage. Curves are first flattened into point lists, which callers
 * can join or extend before stroking them as lines or filling them as polygons. Strokes measure
 * each pixel centre's distance to a segment, while fills count sample points inside the outline;
 * both only ever raise a layer's cover, so the order of shapes within one layer does not matter.
 * No state is kept between calls.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace picdraw {

namespace {

// Coverage of a pixel centre at distance d from the middle of a line of the
// given width: a one-pixel ramp at the edge, thin lines fainter instead of
// narrower.
double line_cover(double d, double width) {
  // Width 2 gives full cover up to distance 0.5 and none from 1.5. Width 0.4 keeps the radius of a
  // one-pixel line but peaks at 0.4.
  const double radius = std::max(width * 0.5, 0.5);
  const double thin = std::min(width, 1.0);
  return std::clamp(radius + 0.5 - d, 0.0, 1.0) * thin;
}

}  // namespace

void stroke_segment(Layer& layer, Point a, Point b, double width_a, double width_b) {
  // Cover ends at most half a pixel beyond the radius, which is itself at least 0.5, so this
  // margin holds the whole ramp even at width 0.
  const double reach = std::max(width_a, width_b) * 0.5 + 1.5;
  const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - reach));
  const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + reach));
  const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - reach));
  const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + reach));
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (!Layer::inside(x, y)) continue;
      const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
      // Clamping t to the segment gives round ends, which also close the joints of a path. A
      // segment of zero length becomes a dot.
      const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double d = std::hypot(px - t * dx, py - t * dy);
      layer.raise(x, y, line_cover(d, width_a + (width_b - width_a) * t));
    }
  }
}

// Width follows the point index, not the distance travelled: three points from width 2 to 1 give
// segments 2 to 1.5 and 1.5 to 1. An empty list draws nothing.
void stroke_path(Layer& layer, const std::vector<Point>& points, double width_start, double width_end) {
  if (points.size() == 1) stroke_segment(layer, points[0], points[0], width_start, width_start);
  const double n = static_cast<double>(points.size() - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double wa = width_start + (width_end - width_start) * static_cast<double>(i) / n;
    const double wb = width_start + (width_end - width_start) * static_cast<double>(i + 1) / n;
    stroke_segment(layer, points[i], points[i + 1], wa, wb);
  }
}

// Widths follow half a sine wave: with 13 points from 0.4 to 1.3, point 2 gets 0.85 and point 6
// the full 1.3. A single point draws nothing here.
void brush_path(Layer& layer, const std::vector<Point>& points, double width_ends, double width_mid) {
  const double n = static_cast<double>(points.size() - 1);
  auto width = [&](std::size_t i) {
    const double t = static_cast<double>(i) / n;
    return width_ends + (width_mid - width_ends) * std::sin(t * 3.14159265358979);
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) stroke_segment(layer, points[i], points[i + 1], width(i), width(i + 1));
}

// Returns steps + 1 points, both ends included, so curves joined end to end repeat the shared
// point. steps must be at least 1.
std::vector<Point> cubic(Point p0, Point p1, Point p2, Point p3, int steps) {
  std::vector<Point> out;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
  return out;
}

// Since y grows downwards, angles from pi to 2 pi run from the left over the top to the right.
std::vector<Point> arc(Point centre, double radius_x, double radius_y, double from, double to, int steps) {
  std::vector<Point> out;
  for (int i = 0; i <= steps; ++i) {
    const double a = from + (to - from) * static_cast<double>(i) / steps;
    out.push_back({centre.x + radius_x * std::cos(a), centre.y + radius_y * std::sin(a)});
  }
  return out;
}

// Even-odd fill with 4 x 4 samples per pixel. The outline closes itself, and parts of it off the
// canvas still count as crossings.
void fill_polygon(Layer& layer, const std::vector<Point>& outline) {
  if (outline.size() < 3) return;
  double min_x = outline[0].x, max_x = min_x, min_y = outline[0].y, max_y = min_y;
  for (const Point& p : outline) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  const int y0 = std::max(0, static_cast<int>(std::floor(min_y)));
  const int y1 = std::min(CANVAS_HEIGHT - 1, static_cast<int>(std::ceil(max_y)));
  const int x0 = std::max(0, static_cast<int>(std::floor(min_x)));
  const int x1 = std::min(CANVAS_WIDTH - 1, static_cast<int>(std::ceil(max_x)));
  if (x1 < x0 || y1 < y0) return;  // wholly off the canvas
  std::vector<int> hits(static_cast<std::size_t>(x1 - x0 + 1));
  for (int y = y0; y <= y1; ++y) {
    std::fill(hits.begin(), hits.end(), 0);
    for (int sy = 0; sy < 4; ++sy) {
      const double yy = y + (sy + 0.5) / 4;
      std::vector<double> crossings;
      for (std::size_t i = 0; i < outline.size(); ++i) {
        const Point a = outline[i], b = outline[(i + 1) % outline.size()];
        // The half-open test counts a corner lying on the sample row once where the outline passes
        // through it, and skips level edges, so the division never meets zero.
        if ((a.y <= yy) != (b.y <= yy)) crossings.push_back(a.x + (yy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(crossings.begin(), crossings.end());
      for (int x = x0; x <= x1; ++x) {
        for (int sx = 0; sx < 4; ++sx) {
          const double xx = x + (sx + 0.5) / 4;
          // An odd number of crossings to the left means inside. With crossings at 10 and 14.5,
          // pixel 14 has two of its four samples inside.
          const auto before = std::lower_bound(crossings.begin(), crossings.end(), xx) - crossings.begin();
          if (before % 2 == 1) ++hits[static_cast<std::size_t>(x - x0)];
        }
      }
    }
    for (int x = x0; x <= x1; ++x) layer.raise(x, y, hits[static_cast<std::size_t>(x - x0)] / 16.0);
  }
}

Layer solid(const std::vector<Point>& outline) {
  Layer layer;
  fill_polygon(layer, outline);
  layer.harden();
  return layer;
}

// A box thinner than half a pixel can vanish: rows 10 to 10.3 catch one sample row of four, too
// little to survive hardening.
Layer solid_box(double x0, double y0, double x1, double y1) { return solid({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

}  // namespace picdraw
