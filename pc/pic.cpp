/*
 * Requests are latched in a controller's IRR, move to its ISR when the processor takes them, and
 * leave the ISR on an end-of-interrupt command. The pair joins two such controllers by presenting
 * the slave's deliverable request as a request on one master line. Asking for the pending vector
 * changes nothing, while acknowledging moves the bits, so a caller asks first and then
 * acknowledges. Port writes reach the same registers through the command and data handlers.
 */
#include "pic.h"

namespace pc {

using namespace hardware;

void Pic8259::write_command(std::uint8_t value) {
  // The order of the tests matters: ICW1 is recognised first, then OCW3, and what remains is OCW2.
  // Requests already latched in irr_ survive the initialisation.
  if (value & ICW1_INIT) {
    // ICW1 starts the initialisation: mask cleared, nothing in service.
    imr_ = 0;
    isr_ = 0;
    read_isr_ = false;
    single_ = value & ICW1_SINGLE;
    icw4_needed_ = value & ICW1_ICW4;
    init_step_ = 2;
    return;
  }
  if (value & OCW3_SELECT) {
    if (value & OCW3_READ_REGISTER) read_isr_ = value & OCW3_READ_ISR;
    return;
  }
  if (value & OCW2_EOI) {
    if (value & OCW2_SPECIFIC) {
      isr_ &= static_cast<std::uint8_t>(~(1u << (value & OCW2_LEVEL_MASK)));
    } else {
      for (int line = 0; line < PIC_LINES; ++line) {  // the highest priority in service
        if (isr_ & (1u << line)) {
          isr_ &= static_cast<std::uint8_t>(~(1u << line));
          break;
        }
      }
    }
  }
}

void Pic8259::write_data(std::uint8_t value) {
  switch (init_step_) {
    case 2:
      vector_base_ = value & ICW2_VECTOR_MASK;
      // A single controller gets no ICW3; without ICW4 too, the next data write is already the
      // mask.
      init_step_ = single_ ? (icw4_needed_ ? 4 : 0) : 3;
      return;
    case 3:
      init_step_ = icw4_needed_ ? 4 : 0;
      return;
    case 4:
      init_step_ = 0;
      return;
    default:
      imr_ = value;
  }
}

std::optional<int> Pic8259::deliverable_line() const {
  for (int line = 0; line < PIC_LINES; ++line) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    if (isr_ & bit) return std::nullopt;  // this or a higher priority is in service
    if ((irr_ & bit) && !(imr_ & bit)) return line;
  }
  return std::nullopt;
}

void Pic8259::acknowledge(int line) {
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
  irr_ &= static_cast<std::uint8_t>(~bit);
  isr_ |= bit;
}

PicPair::PicPair(std::uint8_t master_base, std::uint8_t slave_base) {
  master_.set_vector_base(master_base);
  slave_.set_vector_base(slave_base);
}

void PicPair::raise_irq(int irq) {
  if (irq < PIC_LINES) {
    master_.raise(irq);
  } else {
    slave_.raise(irq - PIC_LINES);
  }
}

std::optional<int> PicPair::master_line() const {
  // The slave's output drives master line 2 while it has a request to give.
  Pic8259 master = master_;
  // Raised on the copy only: the cascade request is worked out afresh on each call and never stays
  // latched in master_.
  if (slave_.deliverable_line()) master.raise(PIC_CASCADE_LINE);
  return master.deliverable_line();
}

std::optional<std::uint8_t> PicPair::pending_vector() const {
  const auto line = master_line();
  if (!line) return std::nullopt;
  if (*line == PIC_CASCADE_LINE) {
    const auto s = slave_.deliverable_line();
    if (!s) return std::nullopt;
    return static_cast<std::uint8_t>(slave_.vector_base() + *s);
  }
  return static_cast<std::uint8_t>(master_.vector_base() + *line);
}

std::uint8_t PicPair::acknowledge() {
  const auto line = master_line();
  if (!line) return static_cast<std::uint8_t>(master_.vector_base() + 7);  // spurious
  // For a slave interrupt this puts the cascade line in service too, so both controllers need an
  // EOI; until the master gets its own, further slave requests wait.
  master_.acknowledge(*line);
  if (*line == PIC_CASCADE_LINE) {
    if (const auto s = slave_.deliverable_line()) {
      slave_.acknowledge(*s);
      return static_cast<std::uint8_t>(slave_.vector_base() + *s);
    }
  }
  return static_cast<std::uint8_t>(master_.vector_base() + *line);
}

std::uint8_t PicPair::read8(std::uint16_t port, Clocks) {
  switch (port) {
    case PORT_PIC1_CMD: return master_.read_command();
    case PORT_PIC1_DATA: return master_.read_data();
    case PORT_PIC2_CMD: return slave_.read_command();
    case PORT_PIC2_DATA: return slave_.read_data();
    default: return 0xFF;
  }
}

void PicPair::write8(std::uint16_t port, std::uint8_t value, Clocks) {
  switch (port) {
    case PORT_PIC1_CMD: master_.write_command(value); break;
    case PORT_PIC1_DATA: master_.write_data(value); break;
    case PORT_PIC2_CMD: slave_.write_command(value); break;
    case PORT_PIC2_DATA: slave_.write_data(value); break;
    default: break;
  }
}

}  // namespace pc
