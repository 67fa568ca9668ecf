// Area-averaging resampling: a target pixel covers a rectangle of source
// pixels; each source pixel counts with the part of it inside.
#include "picture_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace makeintro {

// The constants are made double so the division keeps its fraction. For 640 x 200 the ratios are
// 0.5 and 1: crop takes 1 and overhangs sideways, letterbox takes 0.5 and leaves bars. Both sizes
// must be above zero.
double fit_scale(int width, int height, Fit fit) {
  const double sx = double{picture::WIDTH} / width;
  const double sy = double{picture::HEIGHT} / height;
  return fit == Fit::crop ? std::max(sx, sy) : std::min(sx, sy);
}

std::string check_fit(const RgbImage& image, Fit fit) {
  const double scale = fit_scale(image.width, image.height, fit);
  if (scale <= MAX_ENLARGEMENT) return {};
  char text[200];
  std::snprintf(text, sizeof text,
                "is %d x %d pixels: %s it into 320 x 200 would enlarge it %.1f times (at most %.0f; "
                "give a picture of at least 160 x 100)",
                image.width, image.height, fit == Fit::crop ? "cropping" : "letterboxing", scale, MAX_ENLARGEMENT);
  return text;
}

namespace {

// The source span [begin, end) in source pixels that target index t covers.
struct Span {
  // Fractional, and able to reach outside the picture at its edges, so users clamp it before
  // reading pixels.
  double begin, end;
};

// Weighted mean over the source rectangle, clamped to the picture.
std::array<double, 3> area_mean(const RgbImage& image, Span xs, Span ys) {
  std::array<double, 3> sum{};
  double total = 0;
  // Rounding outwards takes in pixels that are only partly covered; their weights then count just
  // the covered part. A span from 0.5 to 2.1 visits pixels 0, 1 and 2 with weights 0.5, 1 and 0.1.
  const int x0 = std::max(0, static_cast<int>(std::floor(xs.begin)));
  const int x1 = std::min(image.width, static_cast<int>(std::ceil(xs.end)));
  const int y0 = std::max(0, static_cast<int>(std::floor(ys.begin)));
  const int y1 = std::min(image.height, static_cast<int>(std::ceil(ys.end)));
  for (int y = y0; y < y1; ++y) {
    const double wy = std::min(ys.end, y + 1.0) - std::max(ys.begin, double(y));
    for (int x = x0; x < x1; ++x) {
      const double w = wy * (std::min(xs.end, x + 1.0) - std::max(xs.begin, double(x)));
      if (w <= 0) continue;
      const std::uint8_t* p = image.pixel(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
      total += w;
    }
  }
  // Dividing by the weight actually gathered, not by the span's area, keeps pixels at the
  // picture's edge from darkening. With no overlap the result is black instead of a division by
  // zero.
  for (double& s : sum) s = total > 0 ? s / total : 0;
  return sum;
}

// Bilinear blend at source point (x, y), pixel centres at +0.5.
std::array<double, 3> blend(const RgbImage& image, double x, double y) {
  x = std::clamp(x - 0.5, 0.0, image.width - 1.0);
  y = std::clamp(y - 0.5, 0.0, image.height - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // In the last column or row the neighbour is the pixel itself, which keeps the read inside the
  // picture.
  const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  const double fx = x - x0, fy = y - y0;
  std::array<double, 3> out{};
  for (int c = 0; c < 3; ++c) {
    const double top = image.pixel(x0, y0)[c] * (1 - fx) + image.pixel(x1, y0)[c] * fx;
    const double bottom = image.pixel(x0, y1)[c] * (1 - fx) + image.pixel(x1, y1)[c] * fx;
    out[c] = top * (1 - fy) + bottom * fy;
  }
  return out;
}

}  // namespace

RgbImage fit_picture(const RgbImage& image, Fit fit, picture::Rgb bars) {
  const double scale = fit_scale(image.width, image.height, fit);
  // The scaled picture's top left corner in the frame (negative when cropped).
  const double left = (picture::WIDTH - image.width * scale) / 2;
  const double top = (picture::HEIGHT - image.height * scale) / 2;
  RgbImage out(picture::WIDTH, picture::HEIGHT);
  for (int y = 0; y < picture::HEIGHT; ++y) {
    for (int x = 0; x < picture::WIDTH; ++x) {
      // Maps the target pixel's two edges back into source coordinates. With 640 x 200
      // letterboxed, scale is 0.5 and top is 50, so target row 50 covers source rows 0 to 2.
      const Span xs{(x - left) / scale, (x + 1 - left) / scale};
      const Span ys{(y - top) / scale, (y + 1 - top) / scale};
      std::uint8_t* p = out.pixel(x, y);
      // Letterbox bars: target pixels whose centre lies outside the picture.
      const double cx = (xs.begin + xs.end) / 2, cy = (ys.begin + ys.end) / 2;
      // Judged by the centre alone, so a target pixel straddling the picture's edge is wholly bar
      // or wholly picture, never a mix.
      if (cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) {
        p[0] = bars.r, p[1] = bars.g, p[2] = bars.b;
        continue;
      }
      // Averaging is for shrinking only; at scale 1 or more a target pixel covers at most one
      // source pixel's area, and blending gives smoother steps.
      const std::array<double, 3> v = scale < 1 ? area_mean(image, xs, ys) : blend(image, cx, cy);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(std::clamp(v[c], 0.0, 255.0)));
    }
  }
  return out;
}

picture::Rgb border_colour(const RgbImage& image) {
  struct Bucket {
    long count = 0;
    long sum[3] = {0, 0, 0};
  };
  std::map<int, Bucket> buckets;
  const auto count = [&](int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    // The upper four bits of each component form a 12-bit key: (30, 200, 40) gives 1, 12 and 2, so
    // 0x1C2. The full values are summed so the mean keeps its precision.
    Bucket& b = buckets[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
    ++b.count;
    for (int c = 0; c < 3; ++c) b.sum[c] += p[c];
  };
  for (int x = 0; x < image.width; ++x) {
    count(x, 0);
    if (image.height > 1) count(x, image.height - 1);
  }
  // The rows above already took the corners, so the columns skip them; the size checks stop a
  // one-pixel-wide or one-pixel-high picture from counting its pixels twice.
  for (int y = 1; y + 1 < image.height; ++y) {
    count(0, y);
    if (image.width > 1) count(image.width - 1, y);
  }
  const Bucket* best = nullptr;
  for (const auto& [key, bucket] : buckets) {
    // The strict comparison over an ordered map gives a tie to the lowest key, so the answer does
    // not depend on pixel order.
    if (best == nullptr || bucket.count > best->count) best = &bucket;
  }
  // Adding half the count rounds to nearest: a sum of 95 over 3 pixels gives 32. The picture must
  // have at least one pixel, or there is no bucket to read.
  const auto mean = [&](int c) { return static_cast<std::uint8_t>((best->sum[c] + best->count / 2) / best->count); };
  return {mean(0), mean(1), mean(2)};
}

std::optional<picture::Rgb> parse_colour(const std::string& text) {
  unsigned r = 0, g = 0, b = 0;
  char rest = 0;
  std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  // The digit check comes before sscanf because %x would also accept leading spaces, a sign or an
  // 0x prefix.
  if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos &&
      std::sscanf(hex.c_str(), "%2x%2x%2x", &r, &g, &b) == 3) {
    return picture::Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
  }
  // The trailing %c catches leftovers: for "1,2,3,4" it reads the third comma, the result is 4
  // instead of 3, and the text is refused.
  if (text.find_first_not_of("0123456789,") == std::string::npos &&
      std::sscanf(text.c_str(), "%u,%u,%u%c", &r, &g, &b, &rest) == 3 && r < 256 && g < 256 && b < 256) {
    return picture::Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
  }
  return std::nullopt;
}

}  // namespace makeintro
