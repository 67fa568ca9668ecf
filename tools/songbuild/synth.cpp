#include "synth.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

#include "player/module_format.h"
#include "tools/fileio/quoted.h"

namespace songbuild {
namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// A generator parameter: its default and the range it may take.
struct Param {
  const char* name;
  double value, low, high;
  bool whole = false;  // an integer
};

std::string number_text(double v) {
  std::ostringstream s;
  s << std::setprecision(10) << v;
  return s.str();
}

// Parameter lookup that knows the generator's defaults and ranges and refuses
// unknown keys and values outside their range.
class Params {
 public:
  Params(const std::string& generator, const std::map<std::string, double>& given, std::vector<Param> params)
      : params_(std::move(params)) {
    for (const auto& [key, value] : given) {
      Param* p = find(key);
      if (!p) {
        std::string known;
        for (const Param& q : params_) known += std::string(" ") + q.name;
        throw std::invalid_argument("generator " + fileio::quoted(generator) + " has no parameter " + fileio::quoted(key) +
                                    " (it takes:" + known + ")");
      }
      if (!(value >= p->low && value <= p->high) || (p->whole && value != std::floor(value))) {
        throw std::invalid_argument(key + " must be " + (p->whole ? "a whole number " : "") + "from " +
                                    number_text(p->low) + " to " + number_text(p->high) + ", got " +
                                    number_text(value));
      }
      p->value = value;
    }
  }
  double operator[](const std::string& key) const { return const_cast<Params*>(this)->find(key)->value; }

 private:
  Param* find(const std::string& key) {
    for (Param& p : params_) {
      if (key == p.name) return &p;
    }
    return nullptr;
  }
  std::vector<Param> params_;
};

// What s3mconv stores of a sample at most: the bytes to play and a guard byte.
constexpr std::size_t MAX_SAMPLE_BYTES = player::MAX_SAMPLE_LENGTH - 1;

// The parameters every generator shares, and their ranges.
constexpr double MAX_SECONDS = 10;
const Param RATE{"rate", 0, 1000, 48000};
const Param LEVEL{"level", 1.0, 0, 1};
const Param SEED{"seed", 0, 0, 4294967295.0, true};
constexpr double MIN_TIME = 0.0001;  // time constants divide
constexpr double MAX_HZ = 48000;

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

// Refuses a sample longer than s3mconv takes, before its memory is taken.
std::size_t checked_length(std::size_t samples) {
  if (samples > MAX_SAMPLE_BYTES) {
    throw std::invalid_argument("the sample would be " + std::to_string(samples) + " bytes; s3mconv takes at most " +
                                std::to_string(MAX_SAMPLE_BYTES) + " (shorten it or lower the rate)");
  }
  return samples;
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
  r.samples.resize(checked_length(count_for(p["length"], rate)));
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
  r.samples.resize(checked_length(count_for(p["length"], rate)));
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
  r.samples.resize(checked_length(count_for(p["length"], rate)));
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

// The most partial-samples (partials summed over the voices, times the
// sample's length) a tone may take: about a second of synthesis on a current
// PC (bench/songbuild.sh), and the bound on every tone's build time.
constexpr double MAX_PARTIAL_SAMPLES = 1e8;

// One partial of one voice: harmonic h of a voice with `cycles` whole cycles
// per loop.
struct Partial {
  int voice, h;
  double cycles, weight, hz;
};

// Every partial of every voice under the interpolation's limit. A voice that
// the detune takes to or below 0 Hz has no partials that ever pass the limit,
// so it is refused; so is a tone with more work than MAX_PARTIAL_SAMPLES.
std::vector<Partial> tone_partials(const Params& p, double cycles, double rate, std::size_t loop_length,
                                   std::size_t samples) {
  const int voices = static_cast<int>(p["voices"]);
  const int wave = static_cast<int>(p["wave"]);
  const double nyquist_limit = 0.42 * rate;  // leaves room for the card's interpolation
  std::vector<Partial> partials;
  for (int v = 0; v < voices; ++v) {
    // Voices spread symmetrically by whole cycles per loop: -d, 0, +d, -2d ...
    const int step = (v + 1) / 2 * (v % 2 ? 1 : -1);
    const double voice_cycles = cycles + step * std::round(p["detune"]);
    if (voice_cycles < 1) {
      throw std::invalid_argument("voices and detune take voice " + std::to_string(v + 1) + " to " +
                                  number_text(voice_cycles) + " cycles per loop (at or below 0 Hz; the loop holds " +
                                  number_text(cycles) + "); lower detune or voices, or raise pitch_hz or loop");
    }
    for (int h = 1;; ++h) {
      const double f = h * voice_cycles * rate / static_cast<double>(loop_length);
      if (f > nyquist_limit) break;
      const double w = wave_weight(wave, h);
      if (w != 0) partials.push_back({v, h, voice_cycles, w, f});
    }
  }
  const double work = static_cast<double>(partials.size()) * static_cast<double>(samples);
  if (work > MAX_PARTIAL_SAMPLES) {
    throw std::invalid_argument(std::to_string(partials.size()) + " partials over " + std::to_string(samples) +
                                " samples is more than songbuild synthesizes (" + number_text(MAX_PARTIAL_SAMPLES) +
                                " partial-samples); use fewer voices, a higher pitch_hz, a shorter loop or attack, "
                                "or a wave with fewer partials");
  }
  return partials;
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
  if (rate < RATE.low || rate > RATE.high) {
    throw std::invalid_argument("pitch_hz and loop give a sample rate of " + number_text(rate) + " Hz, outside " +
                                number_text(RATE.low) + " to " + number_text(RATE.high));
  }
  const auto attack_length = count_for(p["attack"], rate);
  checked_length(attack_length + loop_length);
  const std::vector<Partial> partials = tone_partials(p, cycles, rate, loop_length, attack_length + loop_length);

  SynthResult r;
  r.rate_hz = static_cast<std::uint32_t>(rate);
  r.loop = true;
  r.loop_begin = static_cast<std::uint32_t>(attack_length);
  r.loop_end = static_cast<std::uint32_t>(attack_length + loop_length);
  r.samples.assign(attack_length + loop_length, 0.0f);
  std::vector<double> out(r.samples.size(), 0.0);
  // The attack envelope and the low-pass corner of every sample; once the
  // envelope has settled to 0 the corner, and so each partial's filter gain,
  // no longer changes.
  std::vector<double> envelope(out.size()), cutoff(out.size());
  std::size_t settled = out.size();
  for (std::size_t i = 0; i < out.size(); ++i) {
    envelope[i] = settle(static_cast<double>(i) / rate, p["attack"], p["shape"]);
    cutoff[i] = p["cutoff_hz"] + (p["attack_cutoff_hz"] - p["cutoff_hz"]) * envelope[i];
    if (envelope[i] == 0 && settled == out.size()) settled = i;
  }
  const double slope2 = 2 * p["slope"];
  for (const Partial& q : partials) {
    const int v = q.voice;
    const double phase0 = TAU * (0.137 * v * v + 0.31 * v);
    const double phase_step = TAU * q.h * q.cycles / static_cast<double>(loop_length);
    const double settled_filter = 1.0 / (1.0 + std::pow(q.hz / p["cutoff_hz"], slope2));
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double filter = i < settled ? 1.0 / (1.0 + std::pow(q.hz / cutoff[i], slope2)) : settled_filter;
      out[i] += q.weight * filter * std::sin(phase0 * q.h + phase_step * static_cast<double>(i));
    }
  }
  double peak = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double amplitude = p["sustain"] + (p["start"] - p["sustain"]) * envelope[i];
    out[i] *= amplitude * std::min(1.0, t / 0.002);
    peak = std::max(peak, std::abs(out[i]));
  }
  if (peak > 0) {
    for (std::size_t i = 0; i < out.size(); ++i) r.samples[i] = static_cast<float>(out[i] / peak * p["level"]);
  }
  return r;
}

}  // namespace

SynthResult synthesize(const std::string& generator, const std::map<std::string, double>& given) {
  const auto with = [](Param p, double value) {
    p.value = value;
    return p;
  };
  const auto seconds = [](const char* name, double value) { return Param{name, value, MIN_TIME, MAX_SECONDS}; };
  const auto hz = [](const char* name, double value) { return Param{name, value, 1, MAX_HZ}; };
  const auto amount = [](const char* name, double value, double high = 1) { return Param{name, value, 0, high}; };
  if (generator == "kick") {
    return kick(Params(generator, given,
                       {with(RATE, 16000), seconds("length", 0.35), hz("start_hz", 170), hz("end_hz", 46),
                        seconds("sweep", 0.035), seconds("decay", 0.16), Param{"drive", 1.8, 0.01, 100},
                        amount("click", 0.25), LEVEL, with(SEED, 1)}));
  }
  if (generator == "snare") {
    return snare(Params(generator, given,
                        {with(RATE, 22050), seconds("length", 0.3), hz("tone_hz", 185), seconds("tone_decay", 0.06),
                         hz("noise_hz", 6000), seconds("noise_decay", 0.09), amount("tone_level", 0.6),
                         amount("noise_level", 0.8), LEVEL, with(SEED, 2)}));
  }
  if (generator == "hat") {
    return hat(Params(generator, given,
                      {with(RATE, 22050), seconds("length", 0.12), seconds("decay", 0.03), LEVEL, with(SEED, 3)}));
  }
  if (generator == "tone") {
    return tone(Params(generator, given,
                       {Param{"pitch_hz", 261.6256, 20, 20000}, with(RATE, 16000), seconds("loop", 0.5),
                        Param{"attack", 0.1, 0, MAX_SECONDS}, Param{"voices", 1, 1, 8, true},
                        Param{"detune", 1, 0, 64}, Param{"wave", 1, 0, 3, true}, hz("cutoff_hz", 3000),
                        hz("attack_cutoff_hz", 3000), Param{"slope", 1, 0.1, 8}, amount("start", 1),
                        amount("sustain", 1), Param{"shape", 2, 0.1, 8}, LEVEL}));
  }
  throw std::invalid_argument("unknown generator " + fileio::quoted(generator) + " (known: kick, snare, hat, tone)");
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
