/*
 * Models how the card plays and holds samples, keeping no state between calls. For pitch, the
 * channel count gives the mixing rate, the rate gives the dividend, and the dividend over a note's
 * period gives the frequency control, so a changed rate shifts every later result. Levels go
 * through the player's volume table, and placement works from sizes alone.
 */
#include "card_memory.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "player/tables.h"

namespace s3m::card {

std::uint32_t mixing_rate_hz(unsigned voices) {
  static constexpr std::array<std::uint32_t, 19> RATE_BY_VOICES = {
      44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
      25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};
  // The table covers 14..32 voices, one entry each.
  voices = std::clamp(voices, MIN_VOICES, 32u);
  return RATE_BY_VOICES[voices - MIN_VOICES];
}

std::uint32_t rate_constant(std::uint32_t c2spd, unsigned channels) {
  const std::uint64_t rate = mixing_rate_hz(std::max(channels, MIN_VOICES));
  // The product needs 64 bits: C2Spd 8363 gives 14,661,074,944, which at 44100 Hz rounds to
  // 332451.
  const std::uint64_t numerator = 1024ull * C4_PERIOD * c2spd;
  return static_cast<std::uint32_t>((numerator + rate / 2) / rate);
}

bool beyond_frequency_control(std::uint64_t c2spd, unsigned channels) {
  const std::uint64_t rate = mixing_rate_hz(std::max(channels, MIN_VOICES));
  // The smallest period gives the largest control, so testing that one note covers the rest.
  return (1024ull * C4_PERIOD * c2spd + rate / 2) / rate / MIN_PERIOD > MAX_FREQUENCY_CONTROL;
}

std::uint32_t period(unsigned note) { return player::PERIOD_OCTAVE0[note % 12] >> (note / 12); }

double pitch_error_cents(std::uint32_t c2spd, unsigned channels, unsigned note) {
  return pitch_error_cents(rate_constant(c2spd, channels), c2spd, channels, note);
}

double pitch_error_cents(std::uint32_t dividend, std::uint32_t c2spd, unsigned channels, unsigned note) {
  const double exact = 1024.0 * C4_PERIOD * c2spd / mixing_rate_hz(std::max(channels, MIN_VOICES)) / period(note);
  // Both the division and the cleared bit lower the pitch: 332451 / 1712 gives 194 against an
  // exact 194.19, about -1.7 cents.
  const std::uint32_t control = (dividend / period(note)) & 0xFFFE;
  if (control == 0) return -std::numeric_limits<double>::infinity();
  return 1200.0 * std::log2(control / exact);
}

namespace {

// The card's amplitude of a volume byte (exponent 7..4, mantissa 3..0), full scale 1.
double byte_amplitude(std::uint8_t b) { return (16.0 + (b & 0xF)) * std::exp2(b >> 4) / (31.0 * 32768); }

double volume_amplitude(unsigned volume) {
  // Volume 64 gives index 63 and volume 16 gives index 15.
  const unsigned index = (volume * player::MAX_VOLUME * 255) >> 14;  // as refresh_gus_volume indexes
  return byte_amplitude(player::VOLUME_TABLE[std::min(index, 63u)]);
}

}  // namespace

unsigned volume_for_level(double share) {
  if (share <= 0) return 0;
  // Comparing logarithms makes the nearest volume nearest in dB; a share of 0 has none and has
  // returned above.
  const double want = std::log2(std::min(share, 1.0) * volume_amplitude(player::MAX_VOLUME));
  unsigned best = player::MAX_VOLUME;
  for (unsigned v = 0; v <= player::MAX_VOLUME; ++v) {
    if (std::fabs(std::log2(volume_amplitude(v)) - want) < std::fabs(std::log2(volume_amplitude(best)) - want)) best = v;
  }
  return best;
}

double volume_level_db(unsigned volume) {
  return 20 * std::log10(volume_amplitude(std::min<unsigned>(volume, player::MAX_VOLUME)) /
                         volume_amplitude(player::MAX_VOLUME));
}

Placement place_samples(const std::vector<std::uint32_t>& sizes) {
  std::vector<std::size_t> by_size(sizes.size());
  std::iota(by_size.begin(), by_size.end(), 0);
  // Addresses are stored by original index, so this order never reaches the caller.
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  // Next free byte in each bank that has been opened.
  std::vector<std::uint32_t> bank_free;
  Placement placement;
  placement.addresses.assign(sizes.size(), 0);
  for (std::size_t index : by_size) {
    const std::uint32_t size = (sizes[index] + SAMPLE_ALIGNMENT - 1) / SAMPLE_ALIGNMENT * SAMPLE_ALIGNMENT;
    if (size > BANK_SIZE) return {};
    // bank_free holds absolute addresses, hence the comparison with the bank's absolute end.
    auto fits = [&](std::size_t bank) { return bank_free[bank] + size <= (bank + 1) * BANK_SIZE; };
    std::size_t bank = 0;
    while (bank < bank_free.size() && !fits(bank)) ++bank;
    // A first sample of 262,144 bytes exceeds the 262,080 left in bank 0, so a second pass opens
    // bank 1; bank 0 stays open for smaller samples and counts in banks.
    while (bank == bank_free.size()) {
      if (bank == MAX_BANKS) return {};
      bank_free.push_back(bank == 0 ? FIRST_SAMPLE_ADDRESS : static_cast<std::uint32_t>(bank) * BANK_SIZE);
      if (!fits(bank)) ++bank;  // only bank 0, shortened by the rest area, can be too small
    }
    placement.addresses[index] = bank_free[bank];
    bank_free[bank] += size;
  }
  placement.banks = static_cast<unsigned>(bank_free.size());
  return placement;
}

}  // namespace s3m::card
