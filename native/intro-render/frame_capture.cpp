#include "frame_capture.h"

#include <cstdio>

#include "tools/fileio/png.h"

namespace render {

RgbImage screen_image(const core::Frame& frame) {
  RgbImage image(core::SCREEN_WIDTH, core::SCREEN_HEIGHT);
  const core::PaletteRgb colours = core::palette_rgb(*frame.palette);
  for (std::size_t k = 0; k < core::SCREEN_PIXELS; ++k) {
    const std::uint8_t* colour = &colours[3 * std::size_t{frame.pixels[k]}];
    std::uint8_t* out = &image.rgb[3 * k];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
  }
  return image;
}

std::string frame_file_name(std::uint32_t tick) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05X.png", tick);
  return name;
}

FrameCapture::FrameCapture(const Options& options, Observer observer)
    : options_(options), observer_(std::move(observer)) {}

void FrameCapture::present(const core::Frame& frame) {
  ++shown_;
  bool write = false;
  if (options_.frames == FrameSelection::all) {
    write = true;
  } else if (options_.frames == FrameSelection::at_ticks) {
    while (next_request_ < options_.frame_ticks.size() && options_.frame_ticks[next_request_] <= frame.tick) {
      ++next_request_;
      write = true;
    }
  }
  if (write) {
    // Only now is the picture made: audio-only runs build no images.
    fileio::write_rgb_png(*options_.out_dir + "/" + frame_file_name(frame.tick), screen_image(frame));
    ++written_;
  }
  if (observer_) observer_(frame.tick, shown_, written_);
}

std::vector<std::uint32_t> FrameCapture::ticks_not_reached() const {
  if (options_.frames != FrameSelection::at_ticks) return {};
  return {options_.frame_ticks.begin() + static_cast<std::ptrdiff_t>(next_request_), options_.frame_ticks.end()};
}

}  // namespace render
