// The player's constant tables and the load-time tables built from them, and
// the one volume rule that turns a channel's loudness into a card volume byte.
#pragma once

#include <cstdint>

#include "player/state.h"

namespace player {

// Limits of every period the pitch effects compute: PeriodTable[0] and [95].
inline constexpr std::uint32_t PERIOD_MAX = 27'392;
inline constexpr std::uint32_t PERIOD_MIN = 113;
inline constexpr int NOTE_MAX = NOTE_COUNT - 1;

enum Waveform : std::uint8_t { WAVE_SINE = 0, WAVE_RAMP = 1, WAVE_SQUARE = 2, WAVE_RANDOM = 3, WAVEFORM_COUNT = 4 };
// With the MOD/XM effect meaning, S3y/S4y with this bit keep the position running across notes.
inline constexpr std::uint8_t WAVE_KEEPS_POSITION = 4;

// Octave 0 periods (the tracker's periods x 16); octaves 1..7 halve them per octave.
inline constexpr std::uint32_t PERIOD_OCTAVE0[12] = {27392, 25856, 24384, 23040, 21696, 20480,
                                                    19328, 18240, 17216, 16256, 15360, 14512};

// Linear loudness 0..63 -> the card's logarithmic volume byte.
inline constexpr std::uint8_t VOLUME_TABLE[64] = {
    15,  152, 161, 166, 171, 176, 178, 180, 183, 185, 187, 189, 191, 192, 193, 195,
    195, 197, 198, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 208, 209,
    209, 210, 210, 211, 211, 212, 212, 212, 213, 213, 214, 214, 215, 215, 216, 216,
    217, 217, 217, 218, 218, 219, 219, 219, 220, 220, 221, 221, 222, 222, 223, 223};

// Nearest integer to 255 x sin(pi x k / 32): the positive half of the sine wave.
inline constexpr std::uint8_t SINE_SOURCE[32] = {0,   25,  50,  74,  98,  120, 142, 162, 180, 197, 212,
                                                225, 236, 244, 250, 254, 255, 254, 250, 244, 236, 225,
                                                212, 197, 180, 162, 142, 120, 98,  74,  50,  25};

// PeriodTable octaves 0..7 into state.period_table.
void build_period_table();
// The four WaveformTables (sine, ramp, square, random) into state.waveform_tables.
void build_waveform_tables();

// gus_volume := VolumeTable[(volume x global_volume x master_volume) >> 14].
void refresh_gus_volume(ChannelState& channel);

}  // namespace player
