#include "player/tables.h"

namespace player {

void build_period_table() {
  for (int s = 0; s < 12; ++s) {
    for (int o = 0; o < 8; ++o) state.period_table[o * 12 + s] = PERIOD_OCTAVE0[s] >> o;
  }
}

namespace {

// The random table's generator: an 8-bit value a with a high byte h that
// flips every step, so entries alternate between 0..127 and -128..-1.
void build_random_table(std::int16_t* table) {
  std::uint8_t a = 0, h = 0;
  std::uint16_t d = 0x3D48, x = 0x8ACE;
  for (int k = 0; k < WAVEFORM_LENGTH; ++k) {
    const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(h << 8 | a));
    table[k] = static_cast<std::int16_t>(word >> 1);
    a = static_cast<std::uint8_t>(a + (d & 0xFF));
    a = static_cast<std::uint8_t>(a ^ (x & 0xFF));
    a = static_cast<std::uint8_t>(a - (x >> 8));
    a = static_cast<std::uint8_t>(a ^ (d >> 8));
    x = static_cast<std::uint16_t>(x + d);
    d = static_cast<std::uint16_t>(d ^ (a << 8));
    d = static_cast<std::uint16_t>(d ^ x);
    d = static_cast<std::uint16_t>(d + x);
    h = static_cast<std::uint8_t>(h ^ 0xFF);
  }
}

}  // namespace

void build_waveform_tables() {
  std::int16_t* sine = state.waveform_tables[WAVE_SINE];
  std::int16_t* ramp = state.waveform_tables[WAVE_RAMP];
  std::int16_t* square = state.waveform_tables[WAVE_SQUARE];
  for (int k = 0; k < WAVEFORM_LENGTH; ++k) {
    const bool first_half = k < 32;
    sine[k] = static_cast<std::int16_t>(first_half ? SINE_SOURCE[k] : -SINE_SOURCE[k - 32]);
    ramp[k] = static_cast<std::int16_t>((k - 32) * 8);
    square[k] = static_cast<std::int16_t>(first_half ? 127 : -127);
  }
  build_random_table(state.waveform_tables[WAVE_RANDOM]);
}

void refresh_gus_volume(ChannelState& channel) {
  const auto loudness = static_cast<std::uint16_t>(channel.volume * state.global_volume);
  std::uint32_t index = (std::uint32_t{loudness} * state.master_volume) >> 14;
  // Volumes and global volume are held at 64 and below, so this only guards the table.
  if (index > 63) index = 63;
  channel.gus_volume = VOLUME_TABLE[index];
}

}  // namespace player
