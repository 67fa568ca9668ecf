// The card's side of a sample: mixing rate, frequency dividend, voice-address
// form and the placement of samples in DRAM banks.
#pragma once

#include <cstdint>
#include <vector>

namespace s3m::card {

inline constexpr std::uint32_t BANK_SIZE = 256 * 1024;
inline constexpr unsigned MAX_BANKS = 4;               // 1 MB
inline constexpr std::uint32_t FIRST_SAMPLE_ADDRESS = 64;  // 32..63 is the player's rest area
inline constexpr std::uint32_t SAMPLE_ALIGNMENT = 32;
inline constexpr unsigned MIN_VOICES = 14;
inline constexpr std::uint32_t C4_PERIOD = 1712;  // PeriodTable index 48
inline constexpr std::uint32_t MIN_PERIOD = 113;  // PeriodTable index 95
inline constexpr std::uint32_t MAX_FREQUENCY_CONTROL = 0xFFFF;

// Output rate in Hz of the card with this many active voices (fewer than 14
// count as 14).
std::uint32_t mixing_rate_hz(unsigned voices);

// Dividend of the voice frequency: 1024 x 1712 x c2spd / R, rounded, with R
// the mixing rate for max(channels, 14) voices.
std::uint32_t rate_constant(std::uint32_t c2spd, unsigned channels);

// Whether a sample at `c2spd` (in 64 bits: a file's C2Spd times a multiple
// may not fit 32) plays its highest note beyond the card's frequency control.
bool beyond_frequency_control(std::uint64_t c2spd, unsigned channels);

// PeriodTable entry of note index 0..95 (octave x 12 + semitone), as the
// player builds it.
std::uint32_t period(unsigned note);

// What the card plays for a note: the frequency control is the integer
// quotient rate_constant / period, of which the card ignores bit 0. The
// error in cents of that pitch against the exact one (C2Spd x 1712 / period
// at the mixing rate of max(channels, 14) voices); -infinity when the
// control comes out 0 (the voice stands still).
double pitch_error_cents(std::uint32_t c2spd, unsigned channels, unsigned note);
// The same with a given dividend in place of rate_constant(c2spd, channels).
double pitch_error_cents(std::uint32_t rate_constant, std::uint32_t c2spd, unsigned channels, unsigned note);

// The volume 0..64 whose level on the card is nearest (in dB) to `share`
// (0..1) of full volume's: the player's volume table and the card's
// logarithmic volume make its levels below full louder than the volume's
// share (16 plays 10.3 dB below 64, not 12.0). With the image's global
// volume 64 and the master volume at its full 255.
unsigned volume_for_level(double share);

// The card's level of a player volume 0..64 in dB from full volume's, as above.
double volume_level_db(unsigned volume);

// A DRAM byte address with a fraction in sixteenths, in voice-address form.
constexpr std::uint32_t voice_address(std::uint32_t byte_address, unsigned fraction = 0) {
  return (byte_address << 9) | ((fraction & 0xF) << 5);
}

// Byte addresses for samples of the given sizes: each start a multiple of
// 32, the first bank starting at 64, no sample crossing a 256 KB boundary,
// packed first-fit by decreasing size into as few banks as that finds.
// Returns an empty vector when the samples do not fit into 1 MB.
struct Placement {
  std::vector<std::uint32_t> addresses;
  unsigned banks = 0;
};
Placement place_samples(const std::vector<std::uint32_t>& sizes);

}  // namespace s3m::card
