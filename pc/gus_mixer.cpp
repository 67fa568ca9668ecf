// The card's output: every active voice's interpolated sample times its
// logarithmic volume, panned, summed per card frame; card frames resampled to
// 44.1 kHz and saturated to 16 bits.
#include <algorithm>

#include "gus_card.h"
#include "gus_forward_run.h"

namespace pc {

namespace {
constexpr int VOLUME_STEPS = 4096;
constexpr int PAN_POSITIONS = 16;
constexpr int PAN_SHIFT = 15;
constexpr int GAIN_SHIFT = 16;
constexpr int SHORT_BLOCK_FRAMES = 16;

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

// Frames from now on in which advance_position only moves the position (no
// loop, turn or stop); unbounded is INT32_MAX.
std::int32_t plain_position_frames(const GusVoice& v) {
  const std::uint32_t step = v.frequency >> 1;
  std::uint32_t frames;
  if (v.control & gus::CONTROL_DECREASING) {
    // Each frame needs position >= start + step before it.
    if (v.position < v.start + step) return 0;
    if (step == 0) return INT32_MAX;
    frames = (v.position - v.start - step) / step + 1;
  } else {
    // Each frame needs position + step < end after it.
    if (v.position + step >= v.end) return 0;
    if (step == 0) return INT32_MAX;
    frames = (v.end - 1 - v.position) / step;
  }
  return static_cast<std::int32_t>(std::min<std::uint32_t>(frames, INT32_MAX));
}

// Frames from now on, moving forward, in which the byte after the position
// lies before the loop end (so the sample needs no wrap); unbounded is INT32_MAX.
std::int32_t neighbour_inside_frames(const GusVoice& v) {
  if (v.end == 0) return 0;
  // (byte + 1) x 512 < end, that is position < limit
  const std::uint32_t limit = ((v.end - 1) >> gus::ADDRESS_FRACTION_BITS) << gus::ADDRESS_FRACTION_BITS;
  if (v.position >= limit) return 0;
  const std::uint32_t step = v.frequency >> 1;
  if (step == 0) return INT32_MAX;
  return static_cast<std::int32_t>(std::min<std::uint32_t>((limit - v.position - 1) / step + 1, INT32_MAX));
}

// One card frame of a voice, as the card runs it.
template <typename Dram>
void mix_frame(GusVoice& v, bool audible, const Dram& memory, std::int32_t& left, std::int32_t& right) {
  if (v.playing()) {
    if (audible && v.volume != 0) {
      const std::int32_t amplitude = (v.sample(memory) * VOLUME.gain[v.volume]) >> GAIN_SHIFT;
      left += (amplitude * PAN.left[v.pan]) >> PAN_SHIFT;
      right += (amplitude * PAN.right[v.pan]) >> PAN_SHIFT;
    }
    v.advance_position();
  }
  if (v.ramping()) v.advance_ramp();
}
}  // namespace

std::uint64_t GusCard::mix_voice(GusVoice& voice, bool audible, Frame* mix, int frames) const {
  GusVoice v = voice;  // kept in locals over the block
  std::uint64_t sounding = 0;
  const auto memory = [this](std::uint32_t address) { return dram_[address & gus::DRAM_ADDRESS_MASK]; };
  int k = 0;
  if (frames < SHORT_BLOCK_FRAMES) {  // most accesses come a frame or two apart: no runs worth working out
    for (; k < frames && (v.playing() || v.ramping()); ++k) {
      sounding += audible && v.playing() && v.volume != 0;
      mix_frame(v, audible, memory, mix[k].left, mix[k].right);
    }
  }
  while (k < frames && (v.playing() || v.ramping())) {
    // A run of frames in which only the position moves and the volume holds
    // (the ramp only counts down), then one frame done in full.
    std::int32_t run = frames - k;
    // The ramp's next update is its countdown-th frame (a countdown of 0 wraps to 65536).
    if (v.ramping()) run = std::min<std::int32_t>(run, static_cast<std::uint16_t>(v.ramp_countdown - 1));
    if (v.playing()) {
      run = std::min(run, plain_position_frames(v));
      const std::uint32_t step = v.frequency >> 1;
      const bool decreasing = v.control & gus::CONTROL_DECREASING;
      if (audible && v.volume != 0) {
        sounding += static_cast<std::uint64_t>(run);
        const std::int32_t gain = VOLUME.gain[v.volume], left = PAN.left[v.pan], right = PAN.right[v.pan];
        std::int32_t i = 0;
        if (step == 0) {
          // A voice parked at frequency 0: the same sample every frame.
          const std::int32_t amplitude = (v.sample(memory) * gain) >> GAIN_SHIFT;
          const std::int32_t add_left = (amplitude * left) >> PAN_SHIFT, add_right = (amplitude * right) >> PAN_SHIFT;
          if (add_left != 0 || add_right != 0) {
            for (; i < run; ++i) {
              mix[k + i].left += add_left;
              mix[k + i].right += add_right;
            }
          }
          i = run;
        } else if (!decreasing) {
          // While the next byte lies before the loop end, interpolation needs no checks.
          // Such a byte lies in memory (end < 2^29), so no address mask either.
          const std::int32_t inside = std::min(run, neighbour_inside_frames(v));
          if (inside > 0) {
            const ForwardRun forward{dram_.data(), v.position, step, gain, left, right};
            v.position = mix_forward(forward, &mix[k].left, inside);
            i = inside;
          }
        }
        for (; i < run; ++i) {
          const std::int32_t amplitude = (v.sample(memory) * gain) >> GAIN_SHIFT;
          mix[k + i].left += (amplitude * left) >> PAN_SHIFT;
          mix[k + i].right += (amplitude * right) >> PAN_SHIFT;
          v.position = decreasing ? v.position - step : v.position + step;
        }
      } else {
        const std::uint32_t moved = step * static_cast<std::uint32_t>(run);
        v.position = decreasing ? v.position - moved : v.position + moved;
      }
    }
    if (v.ramping()) v.ramp_countdown = static_cast<std::uint16_t>(v.ramp_countdown - run);
    k += run;
    if (k < frames) {
      sounding += audible && v.playing() && v.volume != 0;
      mix_frame(v, audible, memory, mix[k].left, mix[k].right);
      ++k;
    }
  }
  voice = v;
  return sounding;
}

std::span<const std::int16_t> GusCard::take_output() {
  output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(taken_));
  taken_ = output_.size();
  return output_;
}

std::uint64_t GusCard::card_frames_at(std::uint64_t output_frames) const {
  if (output_frames <= frames_) return consumed_;
  return consumed_ + (phase_ + (output_frames - frames_) * card_rate_hz()) / OUTPUT_HZ;
}

void GusCard::run_voice(int n, std::uint64_t due) {
  std::uint64_t& done = voice_frames_[n];
  if (due <= done) return;
  if (pending_.size() < due - consumed_) pending_.resize(due - consumed_);
  // A voice past the active ones, or any while the chip is held in reset, stands still.
  if (running() && n < active_voices_) {
    sounding_frames_ +=
        mix_voice(voices_[n], audible(), pending_.data() + (done - consumed_), static_cast<int>(due - done));
  }
  done = due;
}

void GusCard::render_voice(int n, Clocks now) {
  const std::uint64_t target = output_frames_at(now);
  if (target > frames_ + MAX_PENDING_FRAMES) {
    render_until(now);
  } else {
    run_voice(n, card_frames_at(target));
  }
}

void GusCard::render_until(Clocks now) {
  const std::uint64_t target = output_frames_at(now);
  while (frames_ < target) {
    const std::uint64_t step = std::min(target, frames_ + MAX_PENDING_FRAMES);
    const std::uint64_t due = card_frames_at(step);
    for (int n = 0; n < gus::VOICE_COUNT; ++n) run_voice(n, due);
    if (pending_.size() < due - consumed_) pending_.resize(due - consumed_);
    if (running()) card_frames_ += due - consumed_;
    const auto outputs = static_cast<std::uint32_t>(step - frames_);
    const std::size_t written = output_.size();
    output_.resize(written + 2 * std::size_t{outputs});
    resample(output_.data() + written, outputs);
    frames_ = step;
    consumed_ = due;
    pending_.clear();
  }
}

static_assert(gus::output_rate_hz(gus::MIN_ACTIVE_VOICES) <= GusCard::OUTPUT_HZ,
              "an output frame takes at most one card frame");

void GusCard::resample(std::int16_t* out, std::uint32_t outputs) {
  const std::uint32_t card_rate = card_rate_hz();
  const Frame* next = pending_.data();
  if (card_rate == OUTPUT_HZ) {
    // Every output frame takes one card frame and is the one before it, or,
    // entered off a frame (after a slower rate), the nearer of the two: the
    // card's frames are the sound, and a fixed fraction between them would
    // filter the whole mix (half a frame cuts 16 kHz by 7 dB).
    const bool later = 2 * phase_ >= OUTPUT_HZ;
    for (std::uint32_t i = 0; i < outputs; ++i) {
      previous_ = current_;
      current_ = next[i];
      const Frame& frame = later ? current_ : previous_;
      out[2 * i] = saturate(frame.left);
      out[2 * i + 1] = saturate(frame.right);
    }
    return;
  }
  for (std::uint32_t i = 0; i < outputs; ++i) {
    phase_ += card_rate;
    while (phase_ >= OUTPUT_HZ) {
      phase_ -= OUTPUT_HZ;
      previous_ = current_;
      current_ = *next++;
    }
    if (phase_ == 0) {  // on a card frame
      *out++ = saturate(previous_.left);
      *out++ = saturate(previous_.right);
      continue;
    }
    const std::int64_t p = phase_;
    *out++ = saturate(previous_.left + (current_.left - previous_.left) * p / OUTPUT_HZ);
    *out++ = saturate(previous_.right + (current_.right - previous_.right) * p / OUTPUT_HZ);
  }
}

}  // namespace pc
