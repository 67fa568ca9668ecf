#include "player/effects.h"
#include "player/tables.h"

namespace player {

namespace {

// S: the high digit picks the sub-command at 23 + x, the low digit is its parameter.
void special(ChannelState& channel, std::uint8_t param) {
  const EffectHandler handler = EFFECT_HANDLER_TABLE[S_SUBCOMMANDS + (param >> 4)];
  if (handler) handler(channel, param & 0x0F);
}

// K and L: both digits act together on every tick but the first; no fine forms.
void combined_volume_slide(ChannelState& channel) {
  const int up = channel.volslide_param >> 4, down = channel.volslide_param & 0x0F;
  set_volume(channel, channel.volume + up - down);
}

}  // namespace

const EffectHandler EFFECT_HANDLER_TABLE[EFFECT_TABLE_ENTRIES] = {
    nullptr,            // 0  no effect
    set_speed,          // 1  A
    order_jump,         // 2  B
    pattern_break,      // 3  C
    volume_slide,       // 4  D
    portamento_down,    // 5  E
    portamento_up,      // 6  F
    tone_portamento,    // 7  G
    vibrato,            // 8  H
    tremor,             // 9  I
    arpeggio,           // 10 J
    nullptr,            // 11 K: decoded as H plus a volume slide
    nullptr,            // 12 L: decoded as G plus a volume slide
    nullptr,            // 13 M
    nullptr,            // 14 N
    sample_offset,      // 15 O
    nullptr,            // 16 P
    retrigger,          // 17 Q
    tremolo,            // 18 R
    special,            // 19 S
    set_tempo,          // 20 T
    fine_vibrato,       // 21 U
    set_global_volume,  // 22 V
    nullptr,            // 23 S0
    semitone_slide_mode,  // 24 S1
    nullptr,            // 25 S2
    select_vibrato_waveform,  // 26 S3
    select_tremolo_waveform,  // 27 S4
    nullptr,            // 28 S5
    nullptr,            // 29 S6
    nullptr,            // 30 S7
    set_pan,            // 31 S8
    nullptr,            // 32 S9
    nullptr,            // 33 SA
    nullptr,            // 34 SB
    note_cut,           // 35 SC
    note_delay,         // 36 SD
    start_pattern_delay,  // 37 SE
    nullptr,            // 38 SF
};

void set_volume(ChannelState& channel, int volume) {
  if (volume < 0) volume = 0;
  if (volume > MAX_VOLUME) volume = MAX_VOLUME;
  channel.volume = static_cast<std::uint8_t>(volume);
  channel.base_volume = channel.volume;
  refresh_gus_volume(channel);
}

void run_effects() {
  PlayerState& s = state;
  for (std::uint32_t r = 0; r < s.channel_count; ++r) {
    ChannelState& channel = s.channels[r];
    // The decoder never stores an effect past V; the bound keeps the table from being overrun.
    if (channel.effect != 0 && channel.effect < EFFECT_COUNT) {
      if (const EffectHandler handler = EFFECT_HANDLER_TABLE[channel.effect]) handler(channel, channel.effect_param);
    }
    if (channel.volslide_param != 0 && s.tick != 0 && channel.volume != NOT_IN_USE) combined_volume_slide(channel);
  }
}

}  // namespace player
