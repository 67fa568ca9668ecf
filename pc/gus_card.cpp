// The card's ports and registers.
#include "gus_card.h"

#include <bit>
#include <stdexcept>

namespace pc {

using namespace gus;

namespace {
// Decides how the byte and word ports treat a register: a wide one is put together from both
// halves, any other travels in the high byte alone.
constexpr bool is_wide(std::uint8_t number) {
  // 16-bit registers: frequency, addresses, volume (voice registers, by write or
  // read number) and the DRAM I/O address low.
  if (number == REG_DRAM_ADDRESS_LOW) return true;
  // Dropping the read bit lets one test serve both numbers of a voice register. The DRAM address
  // low is tested before this because it lies outside the voice registers.
  const auto voice_register = static_cast<std::uint8_t>(number & ~REG_READ);
  if (voice_register >= VOICE_REGISTERS) return false;
  return voice_register == REG_FREQUENCY || (voice_register >= REG_START_HIGH && voice_register <= REG_END_LOW) ||
         voice_register == REG_VOLUME || voice_register == REG_CURRENT_HIGH || voice_register == REG_CURRENT_LOW;
}
constexpr std::uint8_t ALL_BANKS = (1 << DRAM_MAX_BANKS) - 1;
}  // namespace

// The array spans the whole DRAM address range whatever the fitted size, so dram_address_ can
// index it directly; dram_kb = 256 makes dram_bytes_ 262144.
GusCard::GusCard(std::uint16_t base_port, std::uint32_t dram_kb)
    : base_(base_port), dram_bytes_(dram_kb * 1024), populated_banks_(0), dram_(DRAM_ADDRESS_MASK + 1, 0) {
  if (dram_kb == 0 || dram_bytes_ > dram_.size()) throw std::invalid_argument("card memory must be 1 to 1024 KB");
  set_populated_banks(ALL_BANKS);
}

// Fills every byte without memory behind it with FFh. As DRAM writes skip those addresses, reads
// need no test of their own. A bank taken away loses its contents: put back later, it still reads
// FFh until written.
void GusCard::set_populated_banks(std::uint8_t mask) {
  populated_banks_ = mask & ALL_BANKS;
  for (std::uint32_t a = 0; a < dram_.size(); ++a) {
    if (!populated(a)) dram_[a] = 0xFF;
  }
}

// Leaves the DRAM, its address and the selected voice and register as they are. Bits left in
// started_ do no harm: the next DRAM data write drops those of voices no longer playing.
void GusCard::reset_chip() {
  // Reset (4Ch bit 0 = 0): every voice stopped and silent, 14 voices, timers and DMA off.
  voices_.fill(GusVoice{});
  active_voices_ = MIN_ACTIVE_VOICES;
  dram_dma_control_ = timer_control_ = sampling_control_ = 0;
}

void GusCard::write_control_latch(std::uint8_t value) {
  // 2XB: the latch that mix control bit 6 selected, unless 2XF redirects it.
  if (register_control_ != 0) return;
  if (mix_control_ & MIX_IRQ_LATCH) {
    irq_latch_ = value;
  } else {
    dma_latch_ = value;
  }
}

// Called before a register is read or written, so that the sound up to `now` is made with the old
// values and a read finds the voice where it has got to by then. A voice register concerns the
// selected voice alone, so only that one is brought up to date.
void GusCard::render_for_register(std::uint8_t number, Clocks now) {
  if (static_cast<std::uint8_t>(number & ~REG_READ) < VOICE_REGISTERS) {
    render_voice(voice_select_, now);
    return;
  }
  switch (number) {
    case REG_DRAM_DMA_CONTROL:
    case REG_DRAM_ADDRESS_LOW:
    case REG_DRAM_ADDRESS_HIGH:
    case REG_TIMER_CONTROL:
    case REG_SAMPLING_CONTROL:
      return;  // neither seen in the mix nor changing it
    default:
      render_until(now);  // the whole chip: reset, active voices, ...
  }
}

std::uint8_t GusCard::read8(std::uint16_t port, Clocks now) {
  // The cast wraps a port below the base to a large offset, which falls to the default: base 220h
  // and port 21Fh give FFFFh.
  switch (static_cast<std::uint16_t>(port - base_)) {
    case PORT_IRQ_STATUS:
      return 0;  // no interrupt is ever raised
    case PORT_TIMER_CONTROL:
      return 0;
    case PORT_VOICE_SELECT:
      return voice_select_;
    case PORT_REGISTER_SELECT:
      return register_select_;
    case PORT_DATA_LOW:
      render_for_register(register_select_, now);
      return static_cast<std::uint8_t>(read_register(register_select_));
    case PORT_DATA_HIGH: {
      render_for_register(register_select_, now);
      const std::uint16_t value = read_register(register_select_);
      // A wide register gives its upper half here and its lower half at the low port: 0400h reads
      // as 04h and 00h. An 8-bit register gives the same byte at both.
      return static_cast<std::uint8_t>(is_wide(register_select_) ? value >> 8 : value);
    }
    case PORT_DRAM_DATA:
      // The address does not advance by itself; the program sets it for each byte. Reading changes
      // nothing in the mix, so nothing is rendered.
      return dram_[dram_address_];
    default:
      return 0xFF;
  }
}

std::uint16_t GusCard::read16(std::uint16_t port, Clocks now) {
  if (port - base_ == PORT_DATA_LOW) {
    render_for_register(register_select_, now);
    return read_register(register_select_);
  }
  return IoDevice::read16(port, now);
}

void GusCard::write8(std::uint16_t port, std::uint8_t value, Clocks now) {
  switch (static_cast<std::uint16_t>(port - base_)) {
    case PORT_MIX_CONTROL:
      // Rendered before the new value is stored, so that samples already due keep the old line-out
      // state.
      render_until(now);  // line out on or off
      mix_control_ = value;
      break;
    case PORT_CONTROL_LATCH:
      write_control_latch(value);
      break;
    case PORT_REGISTER_CONTROL:
      register_control_ = value;
      break;
    case PORT_VOICE_SELECT:
      voice_select_ = value & ACTIVE_VOICES_MASK;
      break;
    case PORT_REGISTER_SELECT:
      register_select_ = value;
      break;
    case PORT_DATA_LOW:
      // Nothing reaches the register until the high byte is written: 00h here, then 04h there,
      // stores 0400h in a wide one. The latch keeps its value, so a further high byte alone reuses
      // it.
      data_low_latch_ = value;  // a 16-bit register takes it with its high byte
      break;
    case PORT_DATA_HIGH:
      render_for_register(register_select_, now);
      write_register(register_select_,
                     is_wide(register_select_) ? static_cast<std::uint16_t>(data_low_latch_ | value << 8) : value);
      break;
    case PORT_DRAM_DATA:
      // A voice playing may read the byte; the others read nothing before
      // they start, which renders them.
      for (std::uint32_t voices = started_; voices != 0; voices &= voices - 1) {
        // The loop takes the lowest set bit each time and then clears it: 1010b visits voice 1,
        // then voice 3. It walks a copy, so started_ can be changed on the way.
        const int n = std::countr_zero(voices);
        if (voices_[n].playing()) {
          // Must come before the byte is stored below, or samples already due would be made from
          // the new data.
          render_voice(n, now);
        } else {
          started_ &= ~(1u << n);
        }
      }
      if (populated(dram_address_)) dram_[dram_address_] = value;
      break;
    default:
      break;
  }
}

void GusCard::write16(std::uint16_t port, std::uint16_t value, Clocks now) {
  if (port - base_ == PORT_DATA_LOW) {
    // A word to 3X4 writes the whole register; an 8-bit register takes the high byte (3X5).
    render_for_register(register_select_, now);
    // Writing 0E00h to an 8-bit register stores 0Eh. The word bypasses data_low_latch_, which
    // stays as it was.
    write_register(register_select_, is_wide(register_select_) ? value : static_cast<std::uint16_t>(value >> 8));
    return;
  }
  IoDevice::write16(port, value, now);
}

void GusCard::write_register(std::uint8_t number, std::uint16_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  // Handled ahead of the running() test, otherwise a chip held in reset could never be released.
  if (number == REG_RESET) {
    reset_ = byte;
    if (!running()) reset_chip();
    return;
  }
  if (!running()) return;  // the chip held in reset ignores its registers
  GusVoice& v = voices_[voice_select_];
  switch (number) {
    case REG_VOICE_CONTROL:
      v.write_control(byte);
      // Bits are only added here and are not removed when a voice stops, so started_ can name
      // voices that have ended; the DRAM data write sorts them out.
      if (v.playing()) started_ |= 1u << voice_select_;
      break;
    case REG_FREQUENCY: v.frequency = value; break;
    case REG_START_HIGH: v.set_address(v.start, true, value, LIMIT_FRACTION_MASK); break;
    case REG_START_LOW: v.set_address(v.start, false, value, LIMIT_FRACTION_MASK); break;
    case REG_END_HIGH: v.set_address(v.end, true, value, LIMIT_FRACTION_MASK); break;
    case REG_END_LOW: v.set_address(v.end, false, value, LIMIT_FRACTION_MASK); break;
    case REG_RAMP_RATE: v.ramp_rate = byte; break;
    case REG_RAMP_START: v.ramp_start = byte; break;
    case REG_RAMP_END: v.ramp_end = byte; break;
    // The volume sits in the upper 12 bits. The low four are dropped and read back as zero: ABCDh
    // written is read as ABC0h.
    case REG_VOLUME: v.volume = value >> 4; break;
    case REG_CURRENT_HIGH: v.set_address(v.position, true, value, ADDRESS_FRACTION_MASK); break;
    case REG_CURRENT_LOW: v.set_address(v.position, false, value, ADDRESS_FRACTION_MASK); break;
    case REG_PAN: v.pan = byte & 0x0F; break;
    case REG_VOLUME_CONTROL: v.write_volume_control(byte); break;
    case REG_ACTIVE_VOICES: {
      // The register holds the count less one: 0Dh means 14 voices. Smaller counts are raised to
      // the minimum, so 05h, which asks for 6, also gives 14 and reads back as 13 in the count
      // bits.
      const int voices = (byte & ACTIVE_VOICES_MASK) + 1;
      active_voices_ = voices < MIN_ACTIVE_VOICES ? MIN_ACTIVE_VOICES : voices;
      break;
    }
    case REG_DRAM_DMA_CONTROL: dram_dma_control_ = byte; break;
    // Each half keeps the other, so they can be written in either order: low 2345h and high 01h
    // give 12345h.
    case REG_DRAM_ADDRESS_LOW: dram_address_ = (dram_address_ & 0xF0000) | value; break;
    case REG_DRAM_ADDRESS_HIGH: dram_address_ = (dram_address_ & 0xFFFF) | std::uint32_t{byte & 0x0Fu} << 16; break;
    case REG_TIMER_CONTROL: timer_control_ = byte; break;
    case REG_SAMPLING_CONTROL: sampling_control_ = byte; break;
    default: break;  // timers' counts, sampling rate: accepted, not modelled
  }
}

// Voice registers answer only under their number with the read bit; under the write number they
// fall to the default. The callers render first, since this method only reports the stored state.
std::uint16_t GusCard::read_register(std::uint8_t number) const {
  const GusVoice& v = voices_[voice_select_];
  auto high = [](std::uint32_t address) { return static_cast<std::uint16_t>(address >> 16); };
  auto low = [](std::uint32_t address) { return static_cast<std::uint16_t>(address); };
  switch (number) {
    case REG_READ | REG_VOICE_CONTROL: return v.control;
    case REG_READ | REG_FREQUENCY: return v.frequency;
    case REG_READ | REG_START_HIGH: return high(v.start);
    case REG_READ | REG_START_LOW: return low(v.start);
    case REG_READ | REG_END_HIGH: return high(v.end);
    case REG_READ | REG_END_LOW: return low(v.end);
    case REG_READ | REG_RAMP_RATE: return v.ramp_rate;
    case REG_READ | REG_RAMP_START: return v.ramp_start;
    case REG_READ | REG_RAMP_END: return v.ramp_end;
    case REG_READ | REG_VOLUME: return static_cast<std::uint16_t>(v.volume << 4);
    case REG_READ | REG_CURRENT_HIGH: return high(v.position);
    case REG_READ | REG_CURRENT_LOW: return low(v.position);
    case REG_READ | REG_PAN: return v.pan;
    case REG_READ | REG_VOLUME_CONTROL: return v.volume_control;
    case REG_READ | REG_ACTIVE_VOICES: return static_cast<std::uint16_t>(ACTIVE_VOICES_FIXED_BITS | (active_voices_ - 1));
    // A constant that reports no voice waiting for service, in keeping with a card that raises no
    // interrupts.
    case REG_READ | REG_IRQ_SOURCE: return IRQ_SOURCE_NO_VOLUME_IRQ | IRQ_SOURCE_NO_WAVE_IRQ | IRQ_SOURCE_VOICE_MASK;
    case REG_DRAM_DMA_CONTROL: return dram_dma_control_;
    case REG_DRAM_ADDRESS_LOW: return static_cast<std::uint16_t>(dram_address_);
    case REG_DRAM_ADDRESS_HIGH: return static_cast<std::uint16_t>(dram_address_ >> 16);
    case REG_TIMER_CONTROL: return timer_control_;
    case REG_SAMPLING_CONTROL: return sampling_control_;
    case REG_RESET: return reset_;
    default: return 0xFFFF;
  }
}

}  // namespace pc
