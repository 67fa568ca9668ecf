// The emulated wavetable card: 32 hardware voices playing 8-bit samples from
// up to 1 MB of on-card memory, mixed to stereo 16-bit at 44.1 kHz.
//
// The card decodes base + 0..0Fh and base + 100h..10Fh (base 2X0h). Register
// access goes through 3X2 (voice select), 3X3 (register select) and the data
// ports 3X4/3X5; card memory through the DRAM I/O address (43h/44h) and 3X7.
// An access renders what it can see up to its time, so a register change
// lands on the right sample: a voice register that voice, a change to the
// whole chip every voice, a memory write the voices playing. Voices do not
// affect one another, so each runs on its own until it is seen, and runs
// stay long while the driver polls one voice.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "clock.h"
#include "gus/registers.h"
#include "gus_voice.h"
#include "io_device.h"

namespace pc {

class GusCard : public IoDevice {
 public:
  static constexpr std::uint32_t OUTPUT_HZ = 44'100;

  // dram_kb: 1..1024; memory above it reads FFh and ignores writes (cards
  // carry 256, 512, 768 or 1024 KB).
  GusCard(std::uint16_t base_port, std::uint32_t dram_kb);

  std::uint8_t read8(std::uint16_t port, Clocks now) override;
  void write8(std::uint16_t port, std::uint8_t value, Clocks now) override;
  std::uint16_t read16(std::uint16_t port, Clocks now) override;
  void write16(std::uint16_t port, std::uint16_t value, Clocks now) override;

  // Renders every voice and the output up to `now` (input clocks since power-on).
  void render_until(Clocks now);
  // Interleaved left/right samples at OUTPUT_HZ, rendered and kept: from time
  // 0 while nobody takes them, else from the start of the last take.
  const std::vector<std::int16_t>& output() const { return output_; }
  // The samples rendered since the last take; they stay valid until the next
  // take, which drops them, so a consumer's memory stays flat.
  std::span<const std::int16_t> take_output();

  // --- Inspection, for tests and tools. ---
  std::uint16_t base_port() const { return base_; }
  const GusVoice& voice(int n) const { return voices_[n]; }
  std::uint8_t dram(std::uint32_t address) const { return dram_[address & gus::DRAM_ADDRESS_MASK]; }
  int active_voices() const { return active_voices_; }
  std::uint32_t card_rate_hz() const { return gus::output_rate_hz(active_voices_); }
  std::uint64_t card_frames() const { return card_frames_; }
  // Frames in which a voice sounded (playing, heard, volume above 0), summed over the voices.
  std::uint64_t sounding_frames() const { return sounding_frames_; }
  std::uint8_t mix_control() const { return mix_control_; }
  std::uint8_t dma_latch() const { return dma_latch_; }
  std::uint8_t irq_latch() const { return irq_latch_; }
  std::uint8_t reset_register() const { return reset_; }
  // Bit n set = bank n (256 KB at n x 40000h) holds memory; others read FFh.
  void set_populated_banks(std::uint8_t mask);

 private:
  struct Frame {
    std::int32_t left = 0, right = 0;
  };
  static_assert(sizeof(Frame) == 2 * sizeof(std::int32_t), "the mix loops see frames as left, right, left, ...");

  bool running() const { return reset_ & gus::RESET_RUN; }
  bool populated(std::uint32_t address) const {
    return address < dram_bytes_ && (populated_banks_ >> (address / gus::DRAM_BANK_BYTES) & 1);
  }
  void reset_chip();
  void write_control_latch(std::uint8_t value);
  void write_register(std::uint8_t number, std::uint16_t value);  // value: 16-bit, or 8-bit in the low byte
  std::uint16_t read_register(std::uint8_t number) const;          // 8-bit ones in the low byte
  bool audible() const { return (reset_ & gus::RESET_DAC_ENABLE) && !(mix_control_ & gus::MIX_LINE_OUT_OFF); }
  static std::uint64_t output_frames_at(Clocks now) { return now * OUTPUT_HZ / INPUT_CLOCK_HZ; }
  // Card frames that output frames up to `output_frames` interpolate from.
  std::uint64_t card_frames_at(std::uint64_t output_frames) const;
  // Voice n up to card frame `due` (at most MAX_PENDING_FRAMES on), added into pending_.
  void run_voice(int n, std::uint64_t due);
  // Voice n up to `now`.
  void render_voice(int n, Clocks now);
  // What an access to register `number` needs rendered first.
  void render_for_register(std::uint8_t number, Clocks now);
  // Runs `frames` card frames of a voice into mix; the chip's settings hold
  // over them. Returns the frames in which the voice sounded. Not inlined, so
  // that a profile can count the mix's instructions on their own.
  [[gnu::noinline]] std::uint64_t mix_voice(GusVoice& voice, bool audible, Frame* mix, int frames) const;
  // Output frames from pending_ (its card frames all mixed).
  void resample(std::int16_t* out, std::uint32_t outputs);

  std::uint16_t base_;
  std::uint32_t dram_bytes_;
  std::uint8_t populated_banks_;
  std::vector<std::uint8_t> dram_;  // 1 MB; unpopulated banks hold FFh and ignore writes

  // Port-level state.
  std::uint8_t mix_control_ = gus::MIX_LINE_IN_OFF | gus::MIX_LINE_OUT_OFF;
  std::uint8_t register_control_ = 0;  // 2XF: nonzero sends 2XB writes to another register
  std::uint8_t dma_latch_ = 0, irq_latch_ = 0;
  std::uint8_t voice_select_ = 0;
  std::uint8_t register_select_ = 0;
  std::uint8_t data_low_latch_ = 0;  // 8-bit write to 3X4, completed by the 3X5 write

  // Global registers.
  std::uint8_t reset_ = 0;  // 4Ch: held in reset at power-on
  std::uint8_t dram_dma_control_ = 0, timer_control_ = 0, sampling_control_ = 0;
  std::uint32_t dram_address_ = 0;  // 43h/44h
  int active_voices_ = gus::MIN_ACTIVE_VOICES;

  std::array<GusVoice, gus::VOICE_COUNT> voices_{};
  // Bit n: voice n was started and may still be playing (only a write of
  // its control register starts one).
  std::uint32_t started_ = 0;

  // Output: card frames at card_rate_hz() resampled to OUTPUT_HZ.
  std::vector<std::int16_t> output_;
  std::size_t taken_ = 0;          // samples at the front of output_ handed over by the last take
  std::uint64_t frames_ = 0;       // output frames rendered
  std::uint64_t card_frames_ = 0;  // card frames run while the chip ran
  std::uint64_t sounding_frames_ = 0;
  std::uint64_t consumed_ = 0;     // card frames the output has taken, the chip running or not
  std::uint32_t phase_ = 0;        // card frames to come x OUTPUT_HZ, below OUTPUT_HZ
  Frame previous_, current_;
  // Card frames from consumed_ on, summed over the voices rendered so far;
  // the chip's settings hold over them (a change renders everything first).
  std::vector<Frame> pending_;
  std::array<std::uint64_t, gus::VOICE_COUNT> voice_frames_{};  // card frames each voice has run, from consumed_'s count
  // Past this many pending frames every voice is rendered and the output made.
  static constexpr std::uint64_t MAX_PENDING_FRAMES = 16384;
};

}  // namespace pc
