// The wavetable card's ports, register numbers and bits, shared by the driver
// (gus/) and the emulated card (pc/gus_*). Ports are offsets from the base
// port 2X0h (X = 1..6); "3X" ports are base + 100h.
#pragma once

#include <cstdint>

namespace gus {

// --- Ports, relative to the base ---
inline constexpr std::uint16_t PORT_MIX_CONTROL = 0x000;      // 2X0 write
inline constexpr std::uint16_t PORT_IRQ_STATUS = 0x006;       // 2X6 read
inline constexpr std::uint16_t PORT_TIMER_CONTROL = 0x008;    // 2X8 (AdLib-compatible)
inline constexpr std::uint16_t PORT_TIMER_DATA = 0x009;       // 2X9
inline constexpr std::uint16_t PORT_CONTROL_LATCH = 0x00B;    // 2XB IRQ/DMA latch write
inline constexpr std::uint16_t PORT_REGISTER_CONTROL = 0x00F; // 2XF (boards 3.4 and later)
inline constexpr std::uint16_t PORT_VOICE_SELECT = 0x102;     // 3X2
inline constexpr std::uint16_t PORT_REGISTER_SELECT = 0x103;  // 3X3
inline constexpr std::uint16_t PORT_DATA_LOW = 0x104;         // 3X4: 16-bit write = whole register
inline constexpr std::uint16_t PORT_DATA_HIGH = 0x105;        // 3X5: 8-bit registers, high bytes, reads
inline constexpr std::uint16_t PORT_DRAM_DATA = 0x107;        // 3X7

// The card decodes base + 0..0Fh and base + 100h..10Fh.
inline constexpr std::uint16_t DECODED_PORTS = 0x10;
inline constexpr std::uint16_t HIGH_PORTS = 0x100;

inline constexpr std::uint16_t FIRST_BASE_PORT = 0x210;
inline constexpr std::uint16_t LAST_BASE_PORT = 0x260;
inline constexpr std::uint16_t BASE_PORT_STEP = 0x10;

// An unanswered ISA port: reading it is the driver's settling delay.
inline constexpr std::uint16_t PORT_DELAY = 0x300;
inline constexpr int DELAY_READS = 7;

// --- Mix control (2X0) ---
//   7   6      5     4       3        2     1         0
// | - | IRQ  | MIDI| IRQ   | latches| mic | line out| line in |
//     | latch| loop| combine| enable | on  | off     | off     |
inline constexpr std::uint8_t MIX_LINE_IN_OFF = 0x01;
inline constexpr std::uint8_t MIX_LINE_OUT_OFF = 0x02;
inline constexpr std::uint8_t MIX_MIC_ON = 0x04;
inline constexpr std::uint8_t MIX_LATCHES_ENABLED = 0x08;
inline constexpr std::uint8_t MIX_IRQ_LATCH = 0x40;  // the next 2XB write goes to the IRQ latch
// While the music plays: latches enabled, line in off, line out on, mic off (09h).
inline constexpr std::uint8_t MIX_PLAYING = MIX_LATCHES_ENABLED | MIX_LINE_IN_OFF;

// Latch values (2XB): channel 1 code in bits 2..0, channel 2 in 5..3.
inline constexpr std::uint8_t LATCH_COMBINED = 0x40;      // both functions share channel 1
inline constexpr std::uint8_t LATCH_DMA_FIRST_WRITE = 0x80;
inline constexpr int LATCH_CHANNEL2_SHIFT = 3;

// --- Register numbers (written to 3X3). Voice registers act on the voice in 3X2;
// their read number is the write number + 80h. ---
inline constexpr std::uint8_t REG_VOICE_CONTROL = 0x00;   // 8
inline constexpr std::uint8_t REG_FREQUENCY = 0x01;       // 16: bits 15..10 integer, 9..1 fraction
inline constexpr std::uint8_t REG_START_HIGH = 0x02;      // 16
inline constexpr std::uint8_t REG_START_LOW = 0x03;       // 16
inline constexpr std::uint8_t REG_END_HIGH = 0x04;        // 16
inline constexpr std::uint8_t REG_END_LOW = 0x05;         // 16
inline constexpr std::uint8_t REG_RAMP_RATE = 0x06;       // 8
inline constexpr std::uint8_t REG_RAMP_START = 0x07;      // 8: top 8 bits of the 12-bit volume
inline constexpr std::uint8_t REG_RAMP_END = 0x08;        // 8
inline constexpr std::uint8_t REG_VOLUME = 0x09;          // 16: bits 15..4 = 12-bit volume
inline constexpr std::uint8_t REG_CURRENT_HIGH = 0x0A;    // 16
inline constexpr std::uint8_t REG_CURRENT_LOW = 0x0B;     // 16: 9-bit fraction in bits 8..0
inline constexpr std::uint8_t REG_PAN = 0x0C;             // 8: 0 left .. 15 right
inline constexpr std::uint8_t REG_VOLUME_CONTROL = 0x0D;  // 8
inline constexpr std::uint8_t REG_ACTIVE_VOICES = 0x0E;   // 8: C0h | (voices - 1)
inline constexpr std::uint8_t REG_IRQ_SOURCE = 0x0F;      // read as 8Fh
inline constexpr std::uint8_t REG_DRAM_DMA_CONTROL = 0x41;
inline constexpr std::uint8_t REG_DRAM_ADDRESS_LOW = 0x43;   // 16: address bits 15..0
inline constexpr std::uint8_t REG_DRAM_ADDRESS_HIGH = 0x44;  // 8: bits 3..0 = address bits 19..16
inline constexpr std::uint8_t REG_TIMER_CONTROL = 0x45;
inline constexpr std::uint8_t REG_TIMER1_COUNT = 0x46;
inline constexpr std::uint8_t REG_TIMER2_COUNT = 0x47;
inline constexpr std::uint8_t REG_SAMPLING_FREQUENCY = 0x48;
inline constexpr std::uint8_t REG_SAMPLING_CONTROL = 0x49;
inline constexpr std::uint8_t REG_RESET = 0x4C;
inline constexpr std::uint8_t REG_READ = 0x80;  // read number = voice register + REG_READ
inline constexpr std::uint8_t VOICE_REGISTERS = 0x0E;  // 00h..0Dh

// --- Voice control (00h) and volume control (0Dh) share a layout ---
//   7        6         5       4      3     2        1      0
// | IRQ    | decrease| IRQ   | bidi | loop| 16-bit | stop | stopped |
// | pending|         | enable|      |     | (00h)  |      | (read)  |
// In 0Dh bit 2 is roll-over instead of 16-bit data.
inline constexpr std::uint8_t CONTROL_STOPPED = 0x01;
inline constexpr std::uint8_t CONTROL_STOP = 0x02;
inline constexpr std::uint8_t CONTROL_16_BIT = 0x04;
inline constexpr std::uint8_t CONTROL_ROLL_OVER = 0x04;
inline constexpr std::uint8_t CONTROL_LOOP = 0x08;
inline constexpr std::uint8_t CONTROL_BIDIRECTIONAL = 0x10;
inline constexpr std::uint8_t CONTROL_IRQ_ENABLE = 0x20;
inline constexpr std::uint8_t CONTROL_DECREASING = 0x40;
inline constexpr std::uint8_t CONTROL_IRQ_PENDING = 0x80;
inline constexpr std::uint8_t CONTROL_HALT = CONTROL_STOPPED | CONTROL_STOP;  // 03h: stop voice / ramp

// --- Volume ramp rate (06h): bits 7..6 update interval, 5..0 increment ---
inline constexpr std::uint8_t RAMP_INCREMENT_MASK = 0x3F;
inline constexpr int RAMP_INTERVAL_SHIFT = 6;
inline constexpr std::uint8_t RAMP_RATE_FASTEST = 0x3F;  // every frame, increment 63

// --- Active voices (0Eh) ---
inline constexpr std::uint8_t ACTIVE_VOICES_FIXED_BITS = 0xC0;
inline constexpr std::uint8_t ACTIVE_VOICES_MASK = 0x1F;
inline constexpr int MIN_ACTIVE_VOICES = 14;
inline constexpr int VOICE_COUNT = 32;

// The card's output rate for 14..32 active voices (about 617,400 / voices).
inline constexpr std::uint32_t OUTPUT_RATE_HZ[VOICE_COUNT - MIN_ACTIVE_VOICES + 1] = {
    44100, 41160, 38587, 36317, 34300, 32494, 30870, 29400, 28063, 26843,
    25725, 24696, 23746, 22866, 22050, 21289, 20580, 19916, 19293};
constexpr std::uint32_t output_rate_hz(int voices) {
  return OUTPUT_RATE_HZ[(voices < MIN_ACTIVE_VOICES ? MIN_ACTIVE_VOICES : voices) - MIN_ACTIVE_VOICES];
}

// --- IRQ source (8Fh): bits 4..0 voice; bits 6 and 7 are active low ---
inline constexpr std::uint8_t IRQ_SOURCE_VOICE_MASK = 0x1F;
inline constexpr std::uint8_t IRQ_SOURCE_NO_VOLUME_IRQ = 0x40;
inline constexpr std::uint8_t IRQ_SOURCE_NO_WAVE_IRQ = 0x80;

// --- Reset (4Ch) ---
inline constexpr std::uint8_t RESET_RUN = 0x01;         // 0 = chip held in reset
inline constexpr std::uint8_t RESET_DAC_ENABLE = 0x02;
inline constexpr std::uint8_t RESET_IRQ_ENABLE = 0x04;
inline constexpr std::uint8_t RESET_NORMAL = RESET_RUN | RESET_DAC_ENABLE | RESET_IRQ_ENABLE;

// --- Card memory ---
inline constexpr std::uint32_t DRAM_BANK_BYTES = 0x40000;  // 256 KB
inline constexpr int DRAM_MAX_BANKS = 4;
inline constexpr std::uint32_t DRAM_ADDRESS_MASK = 0xFFFFF;  // 20 bits

// Voice-address form: byte address x 512 + fraction (9 bits; start/end keep bits 8..5).
inline constexpr int ADDRESS_FRACTION_BITS = 9;
inline constexpr std::uint32_t ADDRESS_FRACTION_MASK = 0x1FF;
inline constexpr std::uint32_t LIMIT_FRACTION_MASK = 0x1E0;

}  // namespace gus
