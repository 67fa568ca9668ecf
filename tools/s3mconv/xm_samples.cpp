/*
 * Turns one XM sample into a module instrument. The loop is unrolled and the tail cut first,
 * because unrolling can push the data over the frame limit that the halving loop then enforces.
 * Loop bounds and rate shrink together with the data.
 */
#include "xm_samples.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace s3m::xm {
namespace {

constexpr std::size_t MAX_SAMPLE_FRAMES = 65'000;  // below the image's 16-bit length with room for the guard
constexpr std::size_t MAX_NAME = 28;

}  // namespace

StoredSample store_sample(const Sample& sample, const std::string& name, double c2spd) {
  StoredSample out;
  s3m::Instrument& ins = out.instrument;
  ins.type = InstrumentType::sample;
  ins.name = name.substr(0, MAX_NAME);
  ins.volume = static_cast<std::uint8_t>(sample.volume);
  ins.sixteen_bit = sample.sixteen_bit;
  std::vector<std::uint8_t> data = sample.data;
  std::uint32_t begin = sample.loop_begin, end = sample.loop_end;
  if (sample.loop && sample.pingpong) {
    data.resize(end);
    // Both turning points sound once: begin 2, end 6 appends frames 4 and 3, so the loop becomes
    // 2..8.
    for (std::uint32_t i = end - 1; i-- > begin + 1;) data.push_back(data[i]);
    end = static_cast<std::uint32_t>(data.size());
  } else if (sample.loop) {
    data.resize(end);
  }
  while (data.size() > MAX_SAMPLE_FRAMES) {
    std::vector<std::uint8_t> half(data.size() / 2);
    for (std::size_t i = 0; i < half.size(); ++i) {
      half[i] = static_cast<std::uint8_t>((data[2 * i] + data[2 * i + 1] + 1) / 2);
    }
    data = std::move(half);
    begin /= 2;
    end /= 2;
    c2spd /= 2;
    ++out.halvings;
  }
  ins.data = std::move(data);
  // Halving can collapse a tiny loop: 70000..70001 becomes 35000..35000, which is stored unlooped.
  ins.loop = sample.loop && end > begin;
  ins.loop_begin = ins.loop ? begin : 0;
  ins.loop_end = ins.loop ? end : 0;
  ins.c2spd = static_cast<std::uint32_t>(std::lround(c2spd));
  return out;
}

}  // namespace s3m::xm
