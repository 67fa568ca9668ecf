// The card's output: every active voice's interpolated sample times its
// logarithmic volume, panned, summed per card frame; card frames resampled to
// 44.1 kHz and saturated to 16 bits.
#include <algorithm>

#include "gus_card.h"

namespace pc {

namespace {
constexpr int VOLUME_STEPS = 4096;
constexpr int PAN_POSITIONS = 16;
constexpr int PAN_SHIFT = 15;
constexpr int GAIN_SHIFT = 16;

// Amplitude of a 12-bit volume (exponent 11..8, mantissa 7..0):
// (256 + mantissa) x 2^exponent / 2^24, here in units of 2^-16. 0 is silent.
struct VolumeTable {
  std::int32_t gain[VOLUME_STEPS];
  constexpr VolumeTable() : gain{} {
    for (int v = 1; v < VOLUME_STEPS; ++v) gain[v] = ((256 + (v & 0xFF)) << (v >> 8)) >> 8;
  }
};
constexpr VolumeTable VOLUME;

// Balance pan: the near side at full level, the far side cut linearly towards
// the edge (position 0 all left, 15 all right, 7 and 8 nearly centred), so a
// centred voice is as loud on both sides as a hard-panned one on its side.
// In units of 2^-15.
struct PanTable {
  std::int32_t left[PAN_POSITIONS], right[PAN_POSITIONS];
  constexpr PanTable() : left{}, right{} {
    constexpr std::int32_t full = 1 << PAN_SHIFT;
    for (int p = 0; p < PAN_POSITIONS; ++p) {
      left[p] = std::min(full, (15 - p) * 2 * full / 15);
      right[p] = std::min(full, p * 2 * full / 15);
    }
  }
};
constexpr PanTable PAN;

std::int16_t saturate(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}
}  // namespace

GusCard::Frame GusCard::card_frame() {
  Frame mix;
  if (!running()) return mix;
  ++card_frames_;
  const bool audible = (reset_ & gus::RESET_DAC_ENABLE) && !(mix_control_ & gus::MIX_LINE_OUT_OFF);
  const auto memory = [this](std::uint32_t address) { return dram_[address & gus::DRAM_ADDRESS_MASK]; };
  for (int n = 0; n < active_voices_; ++n) {
    GusVoice& v = voices_[n];
    if (v.playing()) {
      if (audible && v.volume != 0) {
        const std::int32_t amplitude = (v.sample(memory) * VOLUME.gain[v.volume]) >> GAIN_SHIFT;
        mix.left += (amplitude * PAN.left[v.pan]) >> PAN_SHIFT;
        mix.right += (amplitude * PAN.right[v.pan]) >> PAN_SHIFT;
      }
      v.advance_position();
    }
    if (v.ramping()) v.advance_ramp();
  }
  return mix;
}

void GusCard::render_until(Clocks now) {
  const std::uint64_t target = now * OUTPUT_HZ / INPUT_CLOCK_HZ;
  if (target <= frames_) return;
  const std::uint32_t card_rate = card_rate_hz();
  for (; frames_ < target; ++frames_) {
    // Card frames fall due at card_rate; each output frame lies between the last two.
    phase_ += card_rate;
    while (phase_ >= OUTPUT_HZ) {
      phase_ -= OUTPUT_HZ;
      previous_ = current_;
      current_ = card_frame();
    }
    const std::int64_t p = phase_;
    output_.push_back(saturate(previous_.left + (current_.left - previous_.left) * p / OUTPUT_HZ));
    output_.push_back(saturate(previous_.right + (current_.right - previous_.right) * p / OUTPUT_HZ));
  }
}

}  // namespace pc
