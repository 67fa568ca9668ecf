#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <stdexcept>

namespace songbuild {
namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// Parameter lookup that knows the generator's defaults and refuses unknown keys.
class Params {
 public:
  Params(const std::string& generator, const std::map<std::string, double>& given,
         std::map<std::string, double> defaults)
      : values_(std::move(defaults)) {
    for (const auto& [key, value] : given) {
      if (!values_.count(key)) {
        std::string known;
        for (const auto& [k, v] : values_) known += " " + k;
        throw std::invalid_argument("generator '" + generator + "' has no parameter '" + key +
                                    "' (it takes:" + known + ")");
      }
      values_[key] = value;
    }
  }
  double operator[](const std::string& key) const { return values_.at(key); }

 private:
  std::map<std::string, double> values_;
};

// Small deterministic noise source (xorshift32), values in -1..1.
class Noise {
 public:
  explicit Noise(double seed) : state_(static_cast<std::uint32_t>(seed) * 2654435761u | 1u) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

std::size_t count_for(double seconds, double rate) {
  return static_cast<std::size_t>(std::max(1.0, std::round(seconds * rate)));
}

// Scales to the requested peak and fades the last few milliseconds to zero so
// that a one-shot sample ends on silence.
void finish_one_shot(std::vector<float>& s, double level, double rate) {
  const std::size_t fade = std::min(s.size(), count_for(0.004, rate));
  for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak > 0) {
    for (float& v : s) v = static_cast<float>(v / peak * level);
  }
}

SynthResult kick(const Params& p) {
  const double rate = p["rate"];
  SynthResult r;
  r.rate_hz = static_cast<std::uint32_t>(rate);
  r.samples.resize(count_for(p["length"], rate));
  Noise noise(p["seed"]);
  double phase = 0;
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double f = p["end_hz"] + (p["start_hz"] - p["end_hz"]) * std::exp(-t / p["sweep"]);
    phase += TAU * f / rate;
    double v = std::sin(phase) * std::exp(-t / p["decay"]);
    v = std::tanh(p["drive"] * v) / std::tanh(p["drive"]);
    v += p["click"] * noise.next() * std::exp(-t / 0.002);
    r.samples[i] = static_cast<float>(v);
  }
  finish_one_shot(r.samples, p["level"], rate);
  return r;
}

SynthResult snare(const Params& p) {
  const double rate = p["rate"];
  SynthResult r;
  r.rate_hz = static_cast<std::uint32_t>(rate);
  r.samples.resize(count_for(p["length"], rate));
  Noise noise(p["seed"]);
  double phase = 0, low = 0, prev = 0;
  // One-pole low-pass, then a difference: a band of noise around the snares.
  const double a = std::exp(-TAU * p["noise_hz"] / rate);
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += TAU * p["tone_hz"] * (1.0 + 0.5 * std::exp(-t / 0.01)) / rate;
    const double tone = std::sin(phase) * std::exp(-t / p["tone_decay"]);
    low = a * low + (1 - a) * noise.next();
    const double band = low - prev * 0.6;
    prev = low;
    const double n = band * std::exp(-t / p["noise_decay"]);
    r.samples[i] = static_cast<float>(p["tone_level"] * tone + p["noise_level"] * n * 3.0);
  }
  finish_one_shot(r.samples, p["level"], rate);
  return r;
}

SynthResult hat(const Params& p) {
  const double rate = p["rate"];
  SynthResult r;
  r.rate_hz = static_cast<std::uint32_t>(rate);
  r.samples.resize(count_for(p["length"], rate));
  Noise noise(p["seed"]);
  double x1 = 0, x2 = 0;
  for (std::size_t i = 0; i < r.samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double x = noise.next();
    // Second difference: a high-pass that leaves the sizzle.
    const double hp = x - 2 * x1 + x2;
    x2 = x1;
    x1 = x;
    const double env = std::exp(-t / p["decay"]) * std::min(1.0, t / 0.0005);
    r.samples[i] = static_cast<float>(hp * env);
  }
  finish_one_shot(r.samples, p["level"], rate);
  return r;
}

// Harmonic weight of partial h for a wave shape: 0 sine, 1 saw, 2 square,
// 3 triangle.
double wave_weight(int wave, int h) {
  switch (wave) {
    case 0: return h == 1 ? 1.0 : 0.0;
    case 1: return 1.0 / h;
    case 2: return h % 2 ? 1.0 / h : 0.0;
    case 3: return h % 2 ? ((h / 2) % 2 ? -1.0 : 1.0) / (static_cast<double>(h) * h) : 0.0;
    default: throw std::invalid_argument("tone: wave must be 0 (sine), 1 (saw), 2 (square) or 3 (triangle)");
  }
}

// Envelope from 1 at the start to exactly 0 at `length` seconds and after, so
// that everything the loop contains is constant.
double settle(double t, double length, double shape) {
  if (length <= 0 || t >= length) return 0.0;
  return std::pow(1.0 - t / length, shape);
}

// An additive tone: `voices` detuned copies of a wave whose every partial
// completes a whole number of cycles in the loop, preceded by an attack part
// in which loudness and brightness settle to their loop values.
SynthResult tone(const Params& p) {
  const double pitch = p["pitch_hz"];
  const double wanted_rate = p["rate"];
  const auto loop_length = count_for(p["loop"], wanted_rate);
  // Whole cycles of the fundamental in the loop; the rate is then set so that
  // the fundamental is exactly pitch_hz at C-4.
  const double cycles = std::max(1.0, std::round(pitch * static_cast<double>(loop_length) / wanted_rate));
  const double rate = std::round(pitch * static_cast<double>(loop_length) / cycles);
  const auto attack_length = count_for(p["attack"], rate);
  const int voices = static_cast<int>(p["voices"]);
  const int wave = static_cast<int>(p["wave"]);
  if (voices < 1 || voices > 8) throw std::invalid_argument("tone: voices must be 1..8");

  SynthResult r;
  r.rate_hz = static_cast<std::uint32_t>(rate);
  r.loop = true;
  r.loop_begin = static_cast<std::uint32_t>(attack_length);
  r.loop_end = static_cast<std::uint32_t>(attack_length + loop_length);
  r.samples.assign(attack_length + loop_length, 0.0f);
  std::vector<double> out(r.samples.size(), 0.0);
  const double nyquist_limit = 0.42 * rate;  // leaves room for the card's interpolation
  for (int v = 0; v < voices; ++v) {
    // Voices spread symmetrically by whole cycles per loop: -d, 0, +d, -2d ...
    const int step = (v + 1) / 2 * (v % 2 ? 1 : -1);
    const double voice_cycles = cycles + step * std::round(p["detune"]);
    const double phase0 = TAU * (0.137 * v * v + 0.31 * v);
    for (int h = 1;; ++h) {
      const double f = h * voice_cycles * rate / static_cast<double>(loop_length);
      if (f > nyquist_limit) break;
      const double w = wave_weight(wave, h);
      if (w == 0) continue;
      const double phase_step = TAU * h * voice_cycles / static_cast<double>(loop_length);
      for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double e = settle(t, p["attack"], p["shape"]);
        const double cutoff = p["cutoff_hz"] + (p["attack_cutoff_hz"] - p["cutoff_hz"]) * e;
        const double filter = 1.0 / (1.0 + std::pow(f / cutoff, 2 * p["slope"]));
        out[i] += w * filter * std::sin(phase0 * h + phase_step * static_cast<double>(i));
      }
    }
  }
  double peak = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double e = settle(t, p["attack"], p["shape"]);
    const double amplitude = p["sustain"] + (p["start"] - p["sustain"]) * e;
    out[i] *= amplitude * std::min(1.0, t / 0.002);
    peak = std::max(peak, std::abs(out[i]));
  }
  for (std::size_t i = 0; i < out.size(); ++i) r.samples[i] = static_cast<float>(out[i] / peak * p["level"]);
  return r;
}

}  // namespace

SynthResult synthesize(const std::string& generator, const std::map<std::string, double>& given) {
  if (generator == "kick") {
    return kick(Params(generator, given,
                       {{"rate", 16000}, {"length", 0.35}, {"start_hz", 170}, {"end_hz", 46}, {"sweep", 0.035},
                        {"decay", 0.16}, {"drive", 1.8}, {"click", 0.25}, {"level", 1.0}, {"seed", 1}}));
  }
  if (generator == "snare") {
    return snare(Params(generator, given,
                        {{"rate", 22050}, {"length", 0.3}, {"tone_hz", 185}, {"tone_decay", 0.06},
                         {"noise_hz", 6000}, {"noise_decay", 0.09}, {"tone_level", 0.6}, {"noise_level", 0.8},
                         {"level", 1.0}, {"seed", 2}}));
  }
  if (generator == "hat") {
    return hat(Params(generator, given, {{"rate", 22050}, {"length", 0.12}, {"decay", 0.03}, {"level", 1.0},
                                         {"seed", 3}}));
  }
  if (generator == "tone") {
    return tone(Params(generator, given,
                       {{"pitch_hz", 261.6256}, {"rate", 16000}, {"loop", 0.5}, {"attack", 0.1}, {"voices", 1},
                        {"detune", 1}, {"wave", 1}, {"cutoff_hz", 3000}, {"attack_cutoff_hz", 3000},
                        {"slope", 1}, {"start", 1}, {"sustain", 1}, {"shape", 2}, {"level", 1.0}}));
  }
  throw std::invalid_argument("unknown generator '" + generator + "' (known: kick, snare, hat, tone)");
}

std::vector<std::uint8_t> to_unsigned8(const std::vector<float>& samples) {
  std::vector<std::uint8_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const long v = std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 127.0f);
    out[i] = static_cast<std::uint8_t>(v + 128);
  }
  return out;
}

}  // namespace songbuild
