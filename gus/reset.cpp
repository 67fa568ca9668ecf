// Bringing the card into a known state: latches from ULTRASND, chip reset,
// every voice stopped and silent, output on.
#include "gus/access.h"
#include "gus/ultrasnd.h"

namespace gus {

// Indexed by DMA channel number; the codes fit the latch's 3-bit fields. Channels 0, 2 and 4 have
// code 0, none.
const std::uint8_t DMA_LATCH_CODES[8] = {0, 1, 0, 2, 0, 3, 4, 5};
// Indexed by IRQ number. The codes do not rise with the IRQ: 3 gives 3 but 5 gives 2.
const std::uint8_t IRQ_LATCH_CODES[16] = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};

namespace {
constexpr std::uint8_t MIX_ALL_ON = 0x00;
constexpr std::uint8_t MIX_DMA_LATCH = MIX_LATCHES_ENABLED;                  // 08h
constexpr std::uint8_t MIX_IRQ_LATCH_SELECT = MIX_LATCHES_ENABLED | MIX_IRQ_LATCH;  // 48h
constexpr std::uint8_t REGISTER_CONTROL_SELECT = 0x05;
constexpr std::uint8_t ALL_VOICES = ACTIVE_VOICES_FIXED_BITS | (VOICE_COUNT - 1);  // DFh
constexpr std::uint8_t PAN_MIDDLE = 7;

// Per voice: select it, stop it; then the chip held in reset.
constexpr int STOP_WRITES_PER_VOICE = 3;
// Static because the list from gus_stop_writes points into it; each call with a card present
// refills the same array.
platform::PortWrite stop_writes[VOICE_COUNT * STOP_WRITES_PER_VOICE + 2];

// DMA channels 1 and 3 have codes 1 and 2, giving 1 | 2 << 3 = 11h; channel 5 twice gives 3 | 40h
// = 43h. Two absent fields also count as equal and give 40h.
std::uint8_t latch_value(std::uint8_t code1, std::uint8_t code2) {
  if (code1 == code2) return static_cast<std::uint8_t>(code1 | LATCH_COMBINED);
  return static_cast<std::uint8_t>(code1 | code2 << LATCH_CHANNEL2_SHIFT);
}

// The bound also catches FIELD_ABSENT (FFh), which would index far past the table.
std::uint8_t dma_code(std::uint8_t channel) { return channel < 8 ? DMA_LATCH_CODES[channel] : 0; }
std::uint8_t irq_code(std::uint8_t irq) { return irq < 16 ? IRQ_LATCH_CODES[irq] : 0; }

void mix(std::uint8_t value) { platform::out8(ports.mix_control, value); }
void latch(std::uint8_t value) { platform::out8(ports.control_latch, value); }

// Reading these acknowledges what the card has pending.
void clear_pending_interrupts() {
  access::read8(REG_DRAM_DMA_CONTROL);
  access::read8(REG_SAMPLING_CONTROL);
  access::read8(REG_IRQ_SOURCE | REG_READ);
}
}  // namespace

std::uint8_t dma_latch_value(std::uint8_t channel1, std::uint8_t channel2) {
  return latch_value(dma_code(channel1), dma_code(channel2));
}

std::uint8_t irq_latch_value(std::uint8_t irq1, std::uint8_t irq2) {
  return latch_value(irq_code(irq1), irq_code(irq2));
}

void gus_reset_card() {
  if (!access::card_present()) return;
  const std::uint8_t dma = dma_latch_value(card.gus_dma1, card.gus_dma2);
  const std::uint8_t irq = irq_latch_value(card.gus_irq1, card.gus_irq2);

  mix(MIX_ALL_ON);
  // Only the first DMA field decides: when it is absent, both latches keep what they held.
  if (card.gus_dma1 != FIELD_ABSENT) {
    // Each latch write must follow the mix control write that selects it.
    mix(MIX_DMA_LATCH);
    latch(dma | LATCH_DMA_FIRST_WRITE);
    mix(MIX_IRQ_LATCH_SELECT);
    latch(irq);
    mix(MIX_DMA_LATCH);
    latch(dma);
    mix(MIX_IRQ_LATCH_SELECT);
    latch(irq);
  }
  access::select_voice(0);
  mix(MIX_PLAYING);
  access::select_voice(0);
  mix(MIX_DMA_LATCH);

  // The chip is held in reset for two delays and given four more after release before other
  // registers are written.
  access::write8(REG_RESET, 0);
  gus_delay();
  gus_delay();
  access::write8(REG_RESET, RESET_RUN);
  for (int i = 0; i < 4; ++i) gus_delay();

  access::write8(REG_DRAM_DMA_CONTROL, 0);
  access::write8(REG_TIMER_CONTROL, 0);
  access::write8(REG_SAMPLING_CONTROL, 0);
  // All 32 voices are made active before the loop below stops each one.
  access::write8(REG_ACTIVE_VOICES, ALL_VOICES);

  platform::in8(ports.irq_status);
  clear_pending_interrupts();

  // Voice registers act on the selected voice, so the select comes first. The halt is written
  // twice with a delay between, since a running voice updates its own control register and can
  // undo the first write.
  for (int v = VOICE_COUNT - 1; v >= 0; --v) {
    access::select_voice(static_cast<std::uint8_t>(v));
    access::write16(REG_VOLUME, 0);
    access::write8(REG_VOICE_CONTROL, CONTROL_HALT);
    gus_delay();
    access::write8(REG_VOICE_CONTROL, CONTROL_HALT);
    access::write8(REG_PAN, PAN_MIDDLE);
    access::write8(REG_VOLUME_CONTROL, CONTROL_HALT);
    access::write8(REG_RAMP_RATE, RAMP_RATE_FASTEST);
  }
  // Cleared again after the voices stop, before RESET_NORMAL enables interrupts and the DAC.
  clear_pending_interrupts();
  access::write8(REG_RESET, RESET_NORMAL);

  platform::out8(ports.register_control, REGISTER_CONTROL_SELECT);
  mix(MIX_DMA_LATCH);
  latch(0);
  // Back to 0, so that later 2XB writes reach the IRQ/DMA latches again.
  platform::out8(ports.register_control, 0);
  mix(MIX_PLAYING);
}

// Only records the writes, using the ports known at the time of the call, so detection must have
// run first.
platform::PortWriteList gus_stop_writes() {
  if (!access::card_present()) return {};
  platform::PortWrite* w = stop_writes;
  for (int v = 0; v < VOICE_COUNT; ++v) {
    *w++ = {ports.voice_select, static_cast<std::uint8_t>(v)};
    *w++ = {ports.register_select, REG_VOICE_CONTROL};
    *w++ = {ports.data_high, CONTROL_HALT};
  }
  *w++ = {ports.register_select, REG_RESET};
  *w++ = {ports.data_high, 0};  // not running, DAC and interrupts off
  return {stop_writes, static_cast<std::size_t>(w - stop_writes)};
}

}  // namespace gus
