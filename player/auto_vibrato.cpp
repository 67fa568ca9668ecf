/*
 * Swings each channel's pitch along its instrument's waveform and keeps the result as an offset
 * beside the period, which itself stays unchanged. Loading fills the vibrato fields of the
 * instrument slots and must come after load_instruments, which overwrites whole slots. On each
 * tick a channel that triggers starts afresh, then its depth grows toward full, its position
 * advances, and a changed offset marks the pitch dirty.
 */
#include "player/auto_vibrato.h"

#include "player/module_format.h"
#include "player/state.h"
#include "player/tables.h"

namespace player {

namespace {

// The waveform at a position, -256..255, positive raising the pitch.
int waveform_value(std::uint8_t form, std::uint8_t pos) {
  const int ramp = static_cast<int>(static_cast<std::uint8_t>(pos + 128)) - 128;  // 0 up to 127, -128 up to -1
  switch (form & auto_vibrato::WAVEFORM_MASK) {
    case auto_vibrato::SQUARE: return pos < 128 ? 255 : -255;
    // The doubled ramp uses the whole range: position 127 gives -254, and position 128 jumps to
    // 256.
    case auto_vibrato::RAMP_DOWN: return -2 * ramp;
    case auto_vibrato::RAMP_UP: return 2 * ramp;
    default: return state.waveform_tables[WAVE_SINE][pos >> 2];
  }
}

// Depth counts in 256ths so that a slow sweep can grow by fractions: depth 8 with sweep 16 gives
// 2048 / 16 = 128 a tick, full on the 16th. Sweep 0 is full on the first tick.
void restart(ChannelState& channel, const InstrumentSlot& slot) {
  const std::uint16_t full = static_cast<std::uint16_t>(slot.vibrato_depth << 8);
  channel.auto_vibrato_pos = 0;
  channel.auto_vibrato_depth = 0;
  channel.auto_vibrato_step = slot.vibrato_sweep ? static_cast<std::uint16_t>(full / slot.vibrato_sweep) : full;
}

// The period offset of this tick: the depth in 1/64 semitones is a share of
// the period (period x depth x value / 282,600 for 2^(1/768) - 1 a unit),
// in periods it is the depth itself; in 32 bits, without a division.
std::int32_t offset_of(const ChannelState& channel, const InstrumentSlot& slot, int value) {
  constexpr std::int32_t HALF = 1 << 15;  // rounded to the nearest period
  const std::int32_t depth = channel.auto_vibrato_depth;  // x 256
  if (slot.vibrato_waveform & auto_vibrato::IN_PERIODS) return -((value * depth + HALF) >> 16);
  // Period 1712, depth 15 and value 255 give share 1705, scaled depth 885 and offset -23;
  // negative, because a higher pitch is a shorter period.
  const std::int32_t share = (static_cast<std::int32_t>(channel.period) * value) >> 8;
  return -((share * ((depth * 59) >> 8) + HALF) >> 16);
}

}  // namespace

void load_auto_vibrato(const std::uint8_t* b) {
  PlayerState& s = state;
  s.auto_vibrato = (b[body::FLAGS] & flag::AUTO_VIBRATO) ? 1 : 0;
  // Cleared even without the flag, so no swing from an earlier image carries over.
  for (InstrumentSlot& slot : s.instruments) slot.vibrato_depth = slot.vibrato_rate = 0;
  for (ChannelState& channel : s.channels) {
    channel.instrument = 0;
    channel.auto_vibrato_offset = 0;
  }
  if (!s.auto_vibrato) return;
  std::uint8_t count = b[body::INSTRUMENT_COUNT];
  if (count > INSTRUMENT_SLOTS) count = INSTRUMENT_SLOTS;
  // The entries lie behind all instrument records and the order list, so the image's own count
  // finds them, not the limited one.
  const std::uint8_t* entry = b + body::INSTRUMENTS + instrument::RECORD_BYTES * b[body::INSTRUMENT_COUNT] +
                              4 * b[body::ORDER_COUNT];
  for (int k = 0; k < count; ++k, entry += auto_vibrato::ENTRY_BYTES) {
    InstrumentSlot& slot = s.instruments[k];
    slot.vibrato_waveform = entry[auto_vibrato::WAVEFORM];
    slot.vibrato_sweep = entry[auto_vibrato::SWEEP];
    slot.vibrato_depth = entry[auto_vibrato::DEPTH];
    slot.vibrato_rate = entry[auto_vibrato::RATE];
  }
}

void run_auto_vibrato() {
  PlayerState& s = state;
  if (!s.auto_vibrato) return;
  for (std::uint32_t r = 0; r < s.channel_count; ++r) {
    ChannelState& channel = s.channels[r];
    if (channel.instrument == 0) continue;
    const InstrumentSlot& slot = s.instruments[channel.instrument - 1];
    if (slot.vibrato_depth == 0 || slot.vibrato_rate == 0) {
      if (channel.auto_vibrato_offset != 0) channel.pitch_dirty = 1;
      channel.auto_vibrato_offset = 0;
      continue;
    }
    if (channel.trigger_tick == s.tick) restart(channel, slot);
    const std::uint16_t full = static_cast<std::uint16_t>(slot.vibrato_depth << 8);
    // A depth above full, left by a deeper instrument when no restart came between, makes the
    // difference negative and drops to full at once.
    channel.auto_vibrato_depth = full - channel.auto_vibrato_depth > channel.auto_vibrato_step
                                     ? static_cast<std::uint16_t>(channel.auto_vibrato_depth + channel.auto_vibrato_step)
                                     : full;
    // Wraps at 256: rate 4 takes 64 ticks for a cycle.
    channel.auto_vibrato_pos = static_cast<std::uint8_t>(channel.auto_vibrato_pos + slot.vibrato_rate);
    std::int32_t offset = offset_of(channel, slot, waveform_value(slot.vibrato_waveform, channel.auto_vibrato_pos));
    // The voice divides by the sum: it stays inside the table's span.
    const auto period = static_cast<std::int32_t>(channel.period);
    if (period + offset < static_cast<std::int32_t>(PERIOD_MIN)) offset = static_cast<std::int32_t>(PERIOD_MIN) - period;
    if (period + offset > static_cast<std::int32_t>(PERIOD_MAX)) offset = static_cast<std::int32_t>(PERIOD_MAX) - period;
    // Compared after limiting, so an offset held at the same value marks nothing dirty.
    if (offset != channel.auto_vibrato_offset) channel.pitch_dirty = 1;
    channel.auto_vibrato_offset = static_cast<std::int16_t>(offset);
  }
}

}  // namespace player
