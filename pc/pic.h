// Two cascaded 8259A programmable interrupt controllers, edge triggered, fully
// nested. Ports and command bits: hardware/pic.h.
#pragma once

#include <cstdint>
#include <optional>

#include "hardware/pic.h"
#include "io_device.h"

namespace pc {

// One controller.
class Pic8259 {
 public:
  void write_command(std::uint8_t value);
  void write_data(std::uint8_t value);
  std::uint8_t read_command() const { return read_isr_ ? isr_ : irr_; }
  std::uint8_t read_data() const { return imr_; }

  void raise(int line) { irr_ |= static_cast<std::uint8_t>(1u << line); }
  // Highest-priority line that may interrupt now (unmasked, above everything in service).
  std::optional<int> deliverable_line() const;
  void acknowledge(int line);  // IRR -> ISR

  std::uint8_t vector_base() const { return vector_base_; }
  std::uint8_t irr() const { return irr_; }
  std::uint8_t isr() const { return isr_; }
  std::uint8_t imr() const { return imr_; }
  bool initialised() const { return init_step_ == 0; }

  void set_vector_base(std::uint8_t base) { vector_base_ = base; }

 private:
  std::uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  std::uint8_t vector_base_ = 0;
  int init_step_ = 0;  // 0 = operating; 2, 3, 4 = expecting that ICW
  bool single_ = false, icw4_needed_ = false, read_isr_ = false;
};

// The master/slave pair as the processor sees it.
class PicPair : public IoDevice {
 public:
  PicPair(std::uint8_t master_base, std::uint8_t slave_base);

  void raise_irq(int irq);
  // The vector of the interrupt the processor would take now, if any.
  std::optional<std::uint8_t> pending_vector() const;
  // The processor's interrupt acknowledge cycle: returns the vector and marks it in service.
  std::uint8_t acknowledge();

  Pic8259& master() { return master_; }
  Pic8259& slave() { return slave_; }
  const Pic8259& master() const { return master_; }
  const Pic8259& slave() const { return slave_; }

  std::uint8_t read8(std::uint16_t port, Clocks now) override;
  void write8(std::uint16_t port, std::uint8_t value, Clocks now) override;

 private:
  std::optional<int> master_line() const;
  Pic8259 master_, slave_;
};

}  // namespace pc
