// Sample memory and voice programming: one hardware voice per player channel.
#include "gus/access.h"
#include "player/state.h"

namespace gus {

namespace {
constexpr std::uint8_t VOICE_PLAY_ONCE = 0x00;    // forward, 8-bit, no loop
constexpr std::uint8_t VOICE_PLAY_LOOPED = CONTROL_LOOP;
constexpr std::uint8_t RAMP_UP = 0x00;
constexpr std::uint8_t RAMP_DOWN = CONTROL_DECREASING;
constexpr std::uint8_t DELTA_START = 0x80;

std::uint16_t high_word(std::uint32_t value) { return static_cast<std::uint16_t>(value >> 16); }
std::uint16_t low_word(std::uint32_t value) { return static_cast<std::uint16_t>(value); }

int voice_channels() {
  const std::uint32_t count = player::state.channel_count;
  return count > VOICE_COUNT ? VOICE_COUNT : static_cast<int>(count);
}

// Frequency control: rate_constant / period, a 32-bit unsigned division.
// The instrument's own vibrato keeps the sum inside the period's span.
std::uint16_t frequency_of(const player::ChannelState& ch) {
  const auto period = static_cast<std::uint32_t>(static_cast<std::int32_t>(ch.period) + ch.auto_vibrato_offset);
  return period ? low_word(ch.rate_constant / period) : 0;
}

// Ramps the selected voice from its current volume byte to `target` and lets
// the card stop at the limit. Nothing is started when they are equal.
void ramp_to(std::uint8_t target) {
  access::write8(REG_VOLUME_CONTROL, CONTROL_HALT);
  platform::out8(ports.register_select, REG_VOLUME);
  platform::out8(ports.data_low, 0);
  const std::uint8_t current = access::read8(REG_VOLUME | REG_READ);
  if (current == target) return;
  const bool up = current < target;
  access::write8(REG_RAMP_START, up ? current : target);
  access::write8(REG_RAMP_END, up ? target : current);
  access::write8(REG_RAMP_RATE, RAMP_RATE_FASTEST);
  access::write8(REG_VOLUME_CONTROL, up ? RAMP_UP : RAMP_DOWN);
}

void stop_voice() {
  access::write8(REG_VOICE_CONTROL, CONTROL_HALT);
  gus_delay();
}

// Stops the voice, points it at the channel's sample and starts it from sample_start.
void restart(const player::ChannelState& ch) {
  stop_voice();
  access::write16(REG_FREQUENCY, frequency_of(ch));
  access::write16(REG_CURRENT_HIGH, high_word(ch.sample_start));
  access::write16(REG_CURRENT_LOW, low_word(ch.sample_start));
  gus_delay();
  access::write16(REG_START_HIGH, high_word(ch.loop_start));
  access::write16(REG_START_LOW, low_word(ch.loop_start));
  access::write16(REG_END_HIGH, high_word(ch.loop_end));
  access::write16(REG_END_LOW, low_word(ch.loop_end));
  access::write8(REG_VOICE_CONTROL, CONTROL_HALT);
  access::write8(REG_VOICE_CONTROL, ch.loop_enabled == 1 ? VOICE_PLAY_LOOPED : VOICE_PLAY_ONCE);
  gus_delay();
}
}  // namespace

void gus_upload_sample(const std::uint8_t* source, std::uint32_t address, std::uint16_t count) {
  if (!access::card_present()) return;
  // Delta coded: each byte adds to a running 8-bit sum that starts at 80h.
  std::uint8_t sum = DELTA_START;
  for (std::uint16_t i = 0; i < count; ++i) {
    access::set_dram_address(address++);
    sum = static_cast<std::uint8_t>(sum + source[i]);
    platform::out8(ports.dram_data, sum);
  }
}

void gus_init_voices() {
  if (!access::card_present()) return;
  platform::out8(ports.mix_control, MIX_PLAYING);
  gus_delay();
  platform::out8(ports.mix_control, MIX_PLAYING);
  gus_delay();
  access::write8(REG_RESET, RESET_RUN);
  gus_delay();
  access::write8(REG_RESET, RESET_NORMAL);
  gus_delay();

  const int channels = voice_channels();
  const int voices = channels < MIN_ACTIVE_VOICES ? MIN_ACTIVE_VOICES : channels;
  access::write8(REG_ACTIVE_VOICES, static_cast<std::uint8_t>((voices - 1) | ACTIVE_VOICES_FIXED_BITS));
  for (int n = 0; n < channels; ++n) {
    access::select_voice(static_cast<std::uint8_t>(n));
    stop_voice();
    access::write8(REG_VOICE_CONTROL, CONTROL_HALT);
    gus_fade_voice(static_cast<std::uint8_t>(n));
  }
}

void gus_fade_voice(std::uint8_t voice) {
  if (!access::card_present()) return;
  access::select_voice(voice);
  ramp_to(REST_VOLUME);
}

void gus_update_voices() {
  const bool present = access::card_present();
  const int channels = voice_channels();
  for (int n = 0; n < channels; ++n) {
    player::ChannelState& ch = player::state.channels[n];
    if (ch.volume == player::NOT_IN_USE) continue;
    const bool restarting = player::state.tick == ch.trigger_tick;
    if (!present) {
      // No card: the channel records change as they would with one.
      if (restarting || ch.pitch_dirty == 1) ch.pitch_dirty = 0;
      continue;
    }
    access::select_voice(static_cast<std::uint8_t>(n));
    access::write8(REG_PAN, ch.pan);
    if (restarting) {
      ch.pitch_dirty = 0;
      restart(ch);
    }
    ramp_to(ch.gus_volume);
    if (ch.pitch_dirty == 1) {
      ch.pitch_dirty = 0;
      access::write16(REG_FREQUENCY, frequency_of(ch));
    }
  }
}

}  // namespace gus
