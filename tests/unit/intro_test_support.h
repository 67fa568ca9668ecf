// Helpers for the intro's tests: a port-access log read back from the
// machine's trace, a stand-in timer that advances tick_count, and a tiny
// silent module image.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "platform/platform.h"
#include "player/tick_count.h"

namespace intro_test {

struct PortAccess {
  pc::Clocks time;
  bool out;
  std::uint16_t port;
  std::uint32_t value;
};

// Parses "<time> <in|out> <port hex> <value hex> <b|w>" lines.
inline std::vector<PortAccess> parse_trace(const std::string& text) {
  std::vector<PortAccess> accesses;
  std::istringstream in(text);
  std::string direction, width;
  unsigned long long time;
  unsigned port, value;
  while (in >> std::dec >> time >> direction >> std::hex >> port >> value >> width) {
    accesses.push_back({time, direction == "out", static_cast<std::uint16_t>(port), value});
  }
  return accesses;
}

// Timer channel 0 at the module's starting tempo (93,217 / 128), each
// interrupt adding one to tick_count, as the player's TimerHook does.
inline void on_test_tick() {
  player::tick_count = player::tick_count + 1;
  platform::out8(0x20, 0x20);  // non-specific end of interrupt
}
inline void start_test_timer() {
  platform::set_vector(0xF0, platform::interrupt_entry(on_test_tick));
  platform::out8(0x43, 0x36);
  platform::out8(0x40, 93'217 / 128 & 0xFF);
  platform::out8(0x40, 93'217 / 128 >> 8);
  platform::enable_interrupts();
}

// A ModuleImage that needs no card memory: one channel, one empty
// instrument, one pattern of 64 empty rows, then the end marker.
inline std::vector<std::uint8_t> silent_module_image() {
  std::vector<std::uint8_t> body(72 + 23 + 8, 0);
  const std::uint8_t header[] = {0, 1, 1, 2, 128, 4, 64, 0};  // banks, channels, instruments, orders, tempo, speed
  for (std::size_t k = 0; k < sizeof header; ++k) body[k] = header[k];
  for (int c = 0; c < 32; ++c) {
    body[8 + 2 * c] = 7;
    body[9 + 2 * c] = c == 0 ? 0 : 0xFF;
  }
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) body[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
  };
  const std::uint32_t pattern_at = static_cast<std::uint32_t>(body.size());
  put32(72, pattern_at);  // sample_offset (no bytes)
  put32(80, 0x4000);      // sample_start, loop_start: the rest area at DRAM 32
  put32(84, 0x4000);
  put32(88, 0x41FF);
  body[72 + 22] = 64;
  put32(95, pattern_at);
  put32(99, 0xFFFFFFFF);
  body.push_back(64);
  body.push_back(0);
  body.resize(body.size() + 64, 0);  // 64 rows, each closed by a 0 byte

  std::vector<std::uint8_t> image(24, 0);
  const auto length = static_cast<std::uint32_t>(body.size());
  for (int b = 0; b < 4; ++b) image.push_back(static_cast<std::uint8_t>(length >> (8 * b)));
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

}  // namespace intro_test
