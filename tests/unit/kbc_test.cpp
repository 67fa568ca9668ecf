// The keyboard controller's scancodes: scripted ones and live ones sent while
// the machine runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/kbc.h"
#include "hardware/kbc.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Takes every byte due up to `until`, as the machine does, recording when.
std::vector<KeyEvent> drain(Kbc8042& kbc, Clocks until) {
  std::vector<KeyEvent> taken;
  while (kbc.next_event() <= until) {
    const Clocks at = kbc.next_event();
    kbc.take_event();
    taken.push_back({at, kbc.read8(hardware::PORT_KBC_DATA, at)});
  }
  return taken;
}

bool same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].time != b[i].time || a[i].scancode != b[i].scancode) return false;
  }
  return true;
}

std::string describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& e : events) text += std::to_string(e.time) + ":" + std::to_string(e.scancode) + " ";
  return text;
}

TEST(kbc_live, BytesSentTogetherFollowOneByteTimeApartAmongTheScript) {
  Kbc8042 kbc({{5000, 0x1E}, {100, 0x02}});
  EXPECT_EQ(drain(kbc, 1000).size(), 1u);
  // Right Ctrl pressed at 2000: E0h 1Dh; then Right Ctrl released, sent at the same time.
  for (std::uint8_t code : {std::uint8_t{0xE0}, std::uint8_t{0x1D}, std::uint8_t{0xE0}, std::uint8_t{0x9D}}) kbc.send(2000, code);
  kbc.send(4800, 0x01);  // queued behind the bytes still on the wire
  kbc.send(20000, 0x81);
  const std::vector<KeyEvent> expected{{2000, 0xE0},
                                       {2000 + KEY_BYTE_CLOCKS, 0x1D},
                                       {2000 + 2 * KEY_BYTE_CLOCKS, 0xE0},
                                       {2000 + 3 * KEY_BYTE_CLOCKS, 0x9D},
                                       {5000, 0x1E},
                                       {2000 + 4 * KEY_BYTE_CLOCKS, 0x01},
                                       {20000, 0x81}};
  std::vector<KeyEvent> sorted = expected;
  std::stable_sort(sorted.begin(), sorted.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
  const std::vector<KeyEvent> taken = drain(kbc, 100000);
  EXPECT_TRUE(same(taken, sorted)) << describe(taken);
  EXPECT_EQ(kbc.next_event(), Kbc8042::NEVER);
}

TEST(kbc_live, ByteSentToARunningMachineRaisesIrq1AndReachesPort60h) {
  Machine machine;
  machine.advance(10'000);
  EXPECT_EQ(machine.in8(hardware::PORT_KBC_STATUS) & hardware::KBC_STATUS_OUTPUT_FULL, 0) << "nothing in the output buffer yet";
  machine.kbc().send(machine.now(), 0x01);
  machine.advance(1);
  EXPECT_TRUE(machine.pic().pending_vector()) << "IRQ 1 requested";
  EXPECT_EQ(machine.in8(hardware::PORT_KBC_STATUS) & hardware::KBC_STATUS_OUTPUT_FULL, hardware::KBC_STATUS_OUTPUT_FULL);
  EXPECT_EQ(machine.in8(hardware::PORT_KBC_DATA), 0x01);
  // A release sent at once lands a byte time later and replaces it.
  machine.kbc().send(machine.now(), 0x81);
  machine.advance(KEY_BYTE_CLOCKS / 2);
  EXPECT_EQ(machine.in8(hardware::PORT_KBC_DATA), 0x01);
  machine.advance(KEY_BYTE_CLOCKS);
  EXPECT_EQ(machine.in8(hardware::PORT_KBC_DATA), 0x81);
}

}  // namespace
}  // namespace pc
