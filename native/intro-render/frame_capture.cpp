#include "frame_capture.h"

#include <cstdio>

#include "png_io.h"
#include "player/tick_count.h"

namespace render {

RgbImage screen_image(const pc::Vga& vga) {
  constexpr int width = 320, height = 200;
  RgbImage image(width, height);
  const std::uint8_t* screen = vga.screen();
  const pc::Palette& palette = vga.palette();
  const auto eight_bits = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
  for (int k = 0; k < width * height; ++k) {
    const pc::DacEntry& e = palette[screen[k]];
    std::uint8_t* out = &image.rgb[3 * static_cast<std::size_t>(k)];
    out[0] = eight_bits(e.red);
    out[1] = eight_bits(e.green);
    out[2] = eight_bits(e.blue);
  }
  return image;
}

std::string frame_file_name(std::uint32_t tick) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05X.png", tick);
  return name;
}

FrameCapture::FrameCapture(pc::Machine& machine, const Options& options, Observer observer)
    : machine_(machine), options_(options), observer_(std::move(observer)) {
  // At the write of index 0 no port access has passed since the frame's read
  // of tick_count, so the counter still holds that value.
  machine_.vga().on_palette_start = [this](pc::Clocks) { frame_tick_ = player::tick_count; };
  machine_.on_video_copy = [this] { on_frame(); };
}

FrameCapture::~FrameCapture() {
  machine_.vga().on_palette_start = nullptr;
  machine_.on_video_copy = nullptr;
}

void FrameCapture::on_frame() {
  ++shown_;
  bool write = false;
  if (options_.frames == FrameSelection::all) {
    write = true;
  } else if (options_.frames == FrameSelection::at_ticks) {
    while (next_request_ < options_.frame_ticks.size() && options_.frame_ticks[next_request_] <= frame_tick_) {
      ++next_request_;
      write = true;
    }
  }
  if (write) {
    // Only now is the picture made: audio-only runs build no images.
    write_png(*options_.out_dir + "/" + frame_file_name(frame_tick_), screen_image(machine_.vga()));
    ++written_;
  }
  if (observer_) observer_(frame_tick_, shown_, written_);
}

std::vector<std::uint32_t> FrameCapture::ticks_not_reached() const {
  if (options_.frames != FrameSelection::at_ticks) return {};
  return {options_.frame_ticks.begin() + static_cast<std::ptrdiff_t>(next_request_), options_.frame_ticks.end()};
}

}  // namespace render
