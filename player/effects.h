// The per-tick effect pass and the effect handlers, one family per file:
// pitch_effects.cpp, volume_effects.cpp, flow_effects.cpp.
#pragma once

#include <cstdint>

#include "player/state.h"

namespace player {

// A handler works on one channel with the row's resolved parameter (for S
// sub-commands the low digit of the S parameter).
using EffectHandler = void (*)(ChannelState& channel, std::uint8_t param);

// Effects 0..22 (A = 1 .. V = 22), then S0..SF at 23 + x.
inline constexpr int EFFECT_TABLE_ENTRIES = 39;
inline constexpr int S_SUBCOMMANDS = 23;
extern const EffectHandler EFFECT_HANDLER_TABLE[EFFECT_TABLE_ENTRIES];

// One pass over channels 0 .. channel_count - 1: the effect, then the K/L volume slide.
void run_effects();

// Pitch effects.
void portamento_down(ChannelState& channel, std::uint8_t param);   // E
void portamento_up(ChannelState& channel, std::uint8_t param);     // F
void tone_portamento(ChannelState& channel, std::uint8_t param);   // G
void vibrato(ChannelState& channel, std::uint8_t param);           // H
void fine_vibrato(ChannelState& channel, std::uint8_t param);      // U
void arpeggio(ChannelState& channel, std::uint8_t param);          // J
void sample_offset(ChannelState& channel, std::uint8_t param);     // O
void semitone_slide_mode(ChannelState& channel, std::uint8_t y);   // S1
void select_vibrato_waveform(ChannelState& channel, std::uint8_t y);      // S3

// Volume effects.
void volume_slide(ChannelState& channel, std::uint8_t param);      // D
void tremor(ChannelState& channel, std::uint8_t param);            // I
void retrigger(ChannelState& channel, std::uint8_t param);         // Q
void tremolo(ChannelState& channel, std::uint8_t param);           // R
void select_tremolo_waveform(ChannelState& channel, std::uint8_t y);      // S4
void note_cut(ChannelState& channel, std::uint8_t y);              // SC

// Flow and global effects.
void set_speed(ChannelState& channel, std::uint8_t param);         // A
void order_jump(ChannelState& channel, std::uint8_t param);        // B
void pattern_break(ChannelState& channel, std::uint8_t param);     // C
void set_tempo(ChannelState& channel, std::uint8_t param);         // T
void set_global_volume(ChannelState& channel, std::uint8_t param); // V
void set_pan(ChannelState& channel, std::uint8_t y);               // S8
void note_delay(ChannelState& channel, std::uint8_t y);            // SD
void start_pattern_delay(ChannelState& channel, std::uint8_t y);         // SE

// Volume limited to 0..64, stored in volume and base_volume, and refreshed.
void set_volume(ChannelState& channel, int volume);

}  // namespace player
