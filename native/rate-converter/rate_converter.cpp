/*
 * Resamples the stereo mix with libsoxr block by block, or passes it through when the output rate
 * is the mix's own. convert() is called for successive blocks and finish() once at the end, to
 * drain what the filter still holds. Running counts of frames in and out let finish() give the
 * result exactly the length that the input calls for. Returned spans point into out_ or the
 * caller's samples, so use them before the next call.
 */
#include "rate_converter.h"

#include <soxr.h>

#include <algorithm>
#include <stdexcept>

namespace render {

namespace {
constexpr unsigned CHANNELS = 2;
}

std::uint32_t parse_output_rate(const std::string& text) {
  // At most six characters keeps std::stoul far from overflow. Leading zeros count too: "0044100"
  // is refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("--rate: '" + text + "' is not a whole number of hertz");
  }
  const auto hz = static_cast<std::uint32_t>(std::stoul(text));
  if (hz < MIN_OUTPUT_RATE_HZ || hz > MAX_OUTPUT_RATE_HZ) {
    throw std::invalid_argument("--rate: " + text + " is outside 22050..192000");
  }
  return hz;
}

struct RateConverter::Soxr {
  soxr_t handle = nullptr;
  ~Soxr() { soxr_delete(handle); }
};

RateConverter::RateConverter(std::uint32_t output_hz) : output_hz_(output_hz) {
  // A null soxr_ is the mark for pass-through that convert() and finish() test.
  if (output_hz == MIX_RATE_HZ) return;
  // No dither, one thread: the same bytes on every run.
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  // The owner exists before the handle does, so the handle is released even if the constructor
  // throws below.
  soxr_ = std::make_unique<Soxr>();
  soxr_->handle = soxr_create(MIX_RATE_HZ, output_hz, CHANNELS, &error, &io, &quality, &runtime);
  if (error) throw std::runtime_error(std::string("cannot convert the mix to ") + std::to_string(output_hz) + " Hz: " + error);
}

RateConverter::~RateConverter() = default;

std::span<const std::int16_t> RateConverter::convert(std::span<const std::int16_t> samples) {
  if (!soxr_) return samples;
  // A frame is one left and right pair. The division rounds down, so blocks must hold whole pairs.
  const std::size_t in_frames = samples.size() / CHANNELS;
  in_frames_ += in_frames;
  // Room for what these frames make and what the filter still held.
  const std::size_t room = in_frames * output_hz_ / MIX_RATE_HZ + 1024;
  // 44100 frames at 48000 Hz get room for 48000 + 1024 = 49024 frames.
  out_.resize(room * CHANNELS);
  std::size_t used = 0, made = 0;
  if (const soxr_error_t error = soxr_process(soxr_->handle, samples.data(), in_frames, &used, out_.data(), room, &made)) {
    throw std::runtime_error(std::string("cannot convert the mix: ") + error);
  }
  out_frames_ += made;
  return {out_.data(), made * CHANNELS};
}

std::span<const std::int16_t> RateConverter::finish() {
  if (!soxr_) return {};
  // Rounds to the nearest frame: 100 frames in at 48000 Hz make 108.84, so 109 are wanted.
  const std::uint64_t wanted = (in_frames_ * output_hz_ + MIX_RATE_HZ / 2) / MIX_RATE_HZ;
  out_.clear();
  std::vector<std::int16_t> chunk(4096 * CHANNELS);
  while (out_frames_ < wanted) {
    std::size_t made = 0;
    // A null input tells soxr that no more samples will come, so it releases its tail.
    if (const soxr_error_t error = soxr_process(soxr_->handle, nullptr, 0, nullptr, chunk.data(), 4096, &made)) {
      throw std::runtime_error(std::string("cannot convert the mix: ") + error);
    }
    // Nothing more is left in the filter; without this exit a short tail would loop forever.
    if (made == 0) break;
    // Cuts off whatever the filter yields beyond the wanted length.
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(made, wanted - out_frames_));
    out_.insert(out_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(keep * CHANNELS));
    out_frames_ += keep;
  }
  // The filter's tail can come a frame short of the rounded length: silence.
  out_.resize(out_.size() + static_cast<std::size_t>(wanted - out_frames_) * CHANNELS, 0);
  out_frames_ = wanted;
  return out_;
}

}  // namespace render
