// Coverage layers and the ink canvas of the drawing program.
//
// A Layer holds one coverage value 0..1 per pixel for one shape; shapes
// drawn into the same layer combine by maximum, so a stroke made of many
// segments has no darker joints. The InkCanvas collects layers like ink on
// paper: each applied layer darkens what is there (1 - (1 - d)(1 - c s)),
// or paints a flat tone over it. The picture is decoded every frame at a
// cost of about one step per code byte, so the drawing is built from flat
// tones and crisp edges, which store as runs. Coordinates are in pixels, the centre of
// pixel (x, y) being (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <vector>

namespace picdraw {

constexpr int CANVAS_WIDTH = 320;
constexpr int CANVAS_HEIGHT = 200;
constexpr int INK_SHADES = 12;  // picture values 1..12, 0 is the white paper

struct Point {
  double x = 0, y = 0;
};

class Layer {
 public:
  Layer() : cover_(std::size_t{CANVAS_WIDTH} * CANVAS_HEIGHT, 0.0f) {}
  float at(int x, int y) const { return inside(x, y) ? cover_[index(x, y)] : 0.0f; }
  void raise(int x, int y, double c);  // cover = max(cover, c)
  void scale(double factor);
  void merge(const Layer& other);  // cover = max(cover, other)
  void clip(const Layer& mask);  // cover *= mask
  void cut(const Layer& mask);   // cover *= 1 - mask
  // Full cover where at least half covered, none elsewhere: a crisp shape
  // that stores as runs, for edges where anti-aliasing would not show.
  void harden();
  static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < CANVAS_WIDTH && y < CANVAS_HEIGHT; }

 private:
  static std::size_t index(int x, int y) { return std::size_t(y) * CANVAS_WIDTH + std::size_t(x); }
  std::vector<float> cover_;
};

class InkCanvas {
 public:
  InkCanvas() : density_(std::size_t{CANVAS_WIDTH} * CANVAS_HEIGHT, 0.0f) {}
  void apply(const Layer& layer, double strength);
  // Opaque paint of one shade (1..12) over whatever is there: where the
  // layer covers fully the shade is flat, so an area stores as runs.
  void paint(const Layer& layer, int shade);
  // Picture values 0..12; paper where the ink is very faint.
  std::vector<std::uint8_t> shades() const;

 private:
  std::vector<float> density_;
};

}  // namespace picdraw
