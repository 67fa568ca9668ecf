#include "kbc.h"

#include <algorithm>

namespace pc {

using namespace hardware;

Kbc8042::Kbc8042(std::vector<KeyEvent> script) : script_(std::move(script)) {
  std::stable_sort(script_.begin(), script_.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
  update_next_event();
}

void Kbc8042::update_next_event() { next_event_ = next_ < script_.size() ? script_[next_].time : NEVER; }

void Kbc8042::take_event() {
  data_ = script_[next_++].scancode;
  output_full_ = true;
  update_next_event();
}

Clocks Kbc8042::send(Clocks at, std::uint8_t scancode) {
  if (sent_any_) at = std::max(at, last_sent_ + KEY_BYTE_CLOCKS);
  last_sent_ = at;
  sent_any_ = true;
  // Among the pending bytes, after those due at the same time or earlier.
  const auto pending = script_.begin() + static_cast<std::ptrdiff_t>(next_);
  const auto place = std::upper_bound(pending, script_.end(), at,
                                      [](Clocks time, const KeyEvent& e) { return time < e.time; });
  script_.insert(place, {at, scancode});
  update_next_event();
  return at;
}

std::uint8_t Kbc8042::read8(std::uint16_t port, Clocks) {
  if (port == PORT_KBC_DATA) {
    output_full_ = false;
    return data_;  // the last byte stays readable
  }
  // The input buffer is always empty: the controller takes a command at once.
  return static_cast<std::uint8_t>(KBC_STATUS_SYSTEM | (output_full_ ? KBC_STATUS_OUTPUT_FULL : 0));
}

void Kbc8042::write8(std::uint16_t port, std::uint8_t value, Clocks) {
  if (port == PORT_KBC_STATUS) {
    expect_output_port_ = value == KBC_CMD_WRITE_OUTPUT_PORT;
  } else if (expect_output_port_) {
    output_port_ = value;
    expect_output_port_ = false;
  }
}

}  // namespace pc
