// The background pixels go to the quantiser as fully transparent ones: it
// then keeps one palette entry for them and spends the other twelve on the
// rest, and its dithering never spreads error into or out of them.
#include "picture_reduce.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <libimagequant.h>

#include "picture_error.h"

namespace makeintro {

namespace {

bool near(const std::uint8_t* p, picture::Rgb c, int tolerance) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

struct LiqFree {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

void check(liq_error error, const char* what) {
  if (error != LIQ_OK) throw picture::PictureError(std::string("the colour quantiser failed ") + what);
}

}  // namespace

ReducedPicture reduce_picture(const RgbImage& image, const ReduceOptions& options) {
  ReducedPicture out;
  out.picture.pixels.assign(picture::PIXEL_COUNT, 0);
  out.picture.palette.fill(picture::BLACK);
  out.picture.palette[0] = options.colour_0.value_or(options.background);
  const int DRAWING_COLOURS = options.drawing_colours;

  std::vector<std::uint8_t> rgba(picture::PIXEL_COUNT * 4);
  std::vector<bool> background(picture::PIXEL_COUNT);
  for (std::size_t k = 0; k < picture::PIXEL_COUNT; ++k) {
    const std::uint8_t* p = &image.rgb[k * 3];
    background[k] = near(p, options.background, options.tolerance);
    out.background_pixels += background[k];
    rgba[k * 4 + 0] = p[0], rgba[k * 4 + 1] = p[1], rgba[k * 4 + 2] = p[2];
    rgba[k * 4 + 3] = background[k] ? 0 : 255;
  }
  if (out.background_pixels == picture::PIXEL_COUNT) return out;

  std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
  if (!attr) throw picture::PictureError("the colour quantiser could not start");
  check(liq_set_max_colors(attr.get(), DRAWING_COLOURS + (out.background_pixels > 0 ? 1 : 0)), "(colours)");
  check(liq_set_speed(attr.get(), 1), "(speed)");  // best quality: 64,000 pixels take well under a second
  std::unique_ptr<liq_image, LiqFree> input(
      liq_image_create_rgba(attr.get(), rgba.data(), picture::WIDTH, picture::HEIGHT, 0));
  if (!input) throw picture::PictureError("the colour quantiser refused the picture");
  liq_result* raw_result = nullptr;
  check(liq_image_quantize(input.get(), attr.get(), &raw_result), "to reduce the picture");
  std::unique_ptr<liq_result, LiqFree> result(raw_result);
  check(liq_set_dithering_level(result.get(), options.dither ? 1.0f : 0.0f), "(dithering)");
  std::vector<std::uint8_t> remapped(picture::PIXEL_COUNT);
  check(liq_write_remapped_image(result.get(), input.get(), remapped.data(), remapped.size()), "to remap the picture");
  const liq_palette* palette = liq_get_palette(result.get());

  // Opaque entries become colours 1.. in the quantiser's order; the
  // transparent one is colour 0.
  std::vector<int> colour_of(palette->count, 0);
  std::vector<int> opaque;
  for (unsigned k = 0; k < palette->count; ++k) {
    if (palette->entries[k].a < 128) continue;
    if (static_cast<int>(opaque.size()) == DRAWING_COLOURS) {
      throw picture::PictureError("the colour quantiser gave more than " + std::to_string(DRAWING_COLOURS) +
                                  " drawing colours");
    }
    opaque.push_back(static_cast<int>(k));
    colour_of[k] = static_cast<int>(opaque.size());
    out.picture.palette[opaque.size()] = {palette->entries[k].r, palette->entries[k].g, palette->entries[k].b};
  }
  if (opaque.empty()) throw picture::PictureError("the colour quantiser gave no drawing colour");
  out.drawing_colours = static_cast<int>(opaque.size());

  // Background pixels are colour 0 whatever the quantiser made of them; a
  // drawing pixel it put on the transparent entry takes the nearest colour.
  for (std::size_t k = 0; k < picture::PIXEL_COUNT; ++k) {
    if (background[k]) continue;
    int colour = colour_of[remapped[k]];
    if (colour == 0) {
      long best = -1;
      for (int c = 1; c <= out.drawing_colours; ++c) {
        const picture::Rgb& e = out.picture.palette[c];
        const long d = long(e.r - image.rgb[k * 3]) * (e.r - image.rgb[k * 3]) +
                       long(e.g - image.rgb[k * 3 + 1]) * (e.g - image.rgb[k * 3 + 1]) +
                       long(e.b - image.rgb[k * 3 + 2]) * (e.b - image.rgb[k * 3 + 2]);
        if (best < 0 || d < best) best = d, colour = c;
      }
    }
    out.picture.pixels[k] = static_cast<std::uint8_t>(colour);
  }
  return out;
}

}  // namespace makeintro
