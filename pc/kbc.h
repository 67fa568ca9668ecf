// 8042 keyboard controller: data port 60h holds the last scancode the keyboard
// sent; status port 64h. Scancodes arrive at scripted simulated times, or live
// from a front end at the time they are sent. Ports and bits: hardware/kbc.h.
#pragma once

#include <cstdint>
#include <vector>

#include "hardware/kbc.h"
#include "io_device.h"

namespace pc {

// A keyboard sends one byte in about a millisecond (11 bits at 10-16 kHz).
inline constexpr Clocks KEY_BYTE_CLOCKS = 1'193;

struct KeyEvent {
  Clocks time;
  std::uint8_t scancode;
};

class Kbc8042 : public IoDevice {
 public:
  explicit Kbc8042(std::vector<KeyEvent> script);  // sorted by time on construction

  std::uint8_t read8(std::uint16_t port, Clocks now) override;
  void write8(std::uint16_t port, std::uint8_t value, Clocks now) override;

  // Time of the next scripted scancode (it raises IRQ 1), or NEVER.
  static constexpr Clocks NEVER = ~Clocks{0};
  Clocks next_event() const { return next_event_; }  // kept at hand: read after every port access
  void take_event();  // the scancode is in the output buffer now

  // A byte sent now by a live keyboard: it arrives at `at`, or one byte time
  // after the previous live byte, so that the bytes of a key (E0h prefixes,
  // a press and its release) follow one another as on the wire. Returns the
  // time it arrives.
  Clocks send(Clocks at, std::uint8_t scancode);

  std::uint8_t output_port() const { return output_port_; }

 private:
  void update_next_event();

  std::vector<KeyEvent> script_;
  std::size_t next_ = 0;
  Clocks next_event_ = NEVER;
  Clocks last_sent_ = 0;
  bool sent_any_ = false;
  std::uint8_t data_ = 0;
  bool output_full_ = false;
  bool expect_output_port_ = false;
  std::uint8_t output_port_ = 0xDD;  // A20 (bit 1) off, as at power-up
};

}  // namespace pc
