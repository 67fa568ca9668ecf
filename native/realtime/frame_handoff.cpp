#include "frame_handoff.h"

#include <cstring>

namespace realtime {

void to_rgba(const Frame& frame, std::uint8_t* rgba) {
  std::array<std::uint8_t[4], 256> colours;
  for (int i = 0; i < 256; ++i) {
    const pc::DacEntry& e = frame.palette[static_cast<std::size_t>(i)];
    const auto eight_bits = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    colours[static_cast<std::size_t>(i)][0] = eight_bits(e.red);
    colours[static_cast<std::size_t>(i)][1] = eight_bits(e.green);
    colours[static_cast<std::size_t>(i)][2] = eight_bits(e.blue);
    colours[static_cast<std::size_t>(i)][3] = 0xFF;
  }
  for (std::size_t k = 0; k < frame.pixels.size(); ++k) std::memcpy(rgba + 4 * k, colours[frame.pixels[k]], 4);
}

void FrameHandoff::post(const std::uint8_t* pixels, const pc::Palette& palette, std::uint32_t tick) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::memcpy(latest_.pixels.data(), pixels, latest_.pixels.size());
  latest_.palette = palette;
  latest_.tick = tick;
  ++latest_.number;
}

bool FrameHandoff::take(Frame& frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (latest_.number == frame.number) return false;
  frame = latest_;
  return true;
}

}  // namespace realtime
