// The card's mix (interleaved stereo 16-bit at 44.1 kHz) at another output
// rate, converted as it comes by the soxr library at its high quality. At
// 44.1 kHz the samples pass through untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace render {

inline constexpr std::uint32_t MIX_RATE_HZ = 44'100;
inline constexpr std::uint32_t MIN_OUTPUT_RATE_HZ = 22'050;
inline constexpr std::uint32_t MAX_OUTPUT_RATE_HZ = 192'000;

// "--rate": a whole number of hertz in MIN..MAX; throws std::invalid_argument
// with a one-line reason otherwise.
std::uint32_t parse_output_rate(const std::string& text);

class RateConverter {
 public:
  explicit RateConverter(std::uint32_t output_hz);
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  std::uint32_t output_hz() const { return output_hz_; }
  // The output for the next input samples; valid until the next call.
  std::span<const std::int16_t> convert(std::span<const std::int16_t> samples);
  // The rest at the end of the input: the output then has
  // input frames x output rate / 44,100 frames, rounded to the nearest.
  std::span<const std::int16_t> finish();

 private:
  struct Soxr;
  std::uint32_t output_hz_;
  std::unique_ptr<Soxr> soxr_;
  std::vector<std::int16_t> out_;
  std::uint64_t in_frames_ = 0, out_frames_ = 0;
};

}  // namespace render
