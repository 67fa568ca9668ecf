// The keyboard controller's scancodes: scripted ones and live ones sent while
// the machine runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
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

TEST(kbc_ports, ScriptedScancodesInTimeOrderAndThe60hStatusBit) {
  // Out of order on purpose; the two at time 50 keep their given order.
  Kbc8042 kbc({{90, 0x1C}, {50, 0x01}, {50, 0x81}, {10, 0x39}});
  EXPECT_EQ(kbc.read8(hardware::PORT_KBC_STATUS, 0), hardware::KBC_STATUS_SYSTEM) << "nothing arrived yet";
  const std::uint8_t order[] = {0x39, 0x01, 0x81, 0x1C};
  const Clocks times[] = {10, 50, 50, 90};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(kbc.next_event(), times[k]) << k;
    kbc.take_event();
    EXPECT_EQ(kbc.read8(hardware::PORT_KBC_STATUS, times[k]),
              hardware::KBC_STATUS_SYSTEM | hardware::KBC_STATUS_OUTPUT_FULL);
    EXPECT_EQ(kbc.read8(hardware::PORT_KBC_DATA, times[k]), order[k]);
    EXPECT_EQ(kbc.read8(hardware::PORT_KBC_STATUS, times[k]), hardware::KBC_STATUS_SYSTEM) << "reading 60h empties it";
    EXPECT_EQ(kbc.read8(hardware::PORT_KBC_DATA, times[k]), order[k]) << "the last byte stays readable";
  }
  EXPECT_EQ(kbc.next_event(), Kbc8042::NEVER);
}

TEST(kbc_ports, OnlyTheByteAfterCommandD1hWritesTheOutputPort) {
  const struct {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    std::uint8_t output_port;
  } cases[] = {
      {"power-up: A20 off", {}, 0xDD},
      {"D1h then DFh: A20 on", {{0x64, 0xD1}, {0x60, 0xDF}}, 0xDF},
      {"a data byte without D1h is for the keyboard", {{0x60, 0xDF}}, 0xDD},
      {"another command cancels D1h", {{0x64, 0xD1}, {0x64, 0xAD}, {0x60, 0xDF}}, 0xDD},
      {"D1h takes one byte only", {{0x64, 0xD1}, {0x60, 0xDF}, {0x60, 0xDD}}, 0xDF},
  };
  for (const auto& c : cases) {
    Kbc8042 kbc({});
    for (const auto& [port, value] : c.writes) kbc.write8(port, value, 0);
    EXPECT_EQ(kbc.output_port(), c.output_port) << c.name;
  }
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

// Between device accesses a 3DAh poll only compares with the stop the machine
// noted at the last one; a byte sent in between must still arrive on time.
TEST(kbc_live, ByteSentBetweenStatusPollsArrivesAtItsTime) {
  Machine machine;
  machine.in8(hardware::PORT_KBC_STATUS);
  for (int k = 0; k < 10; ++k) machine.in8(hardware::PORT_INPUT_STATUS_1);
  const Clocks due = machine.kbc().send(machine.now() + 100, 0x01);
  while (machine.now() < due) {
    ASSERT_FALSE(machine.pic().pending_vector()) << "IRQ 1 before its time, at " << machine.now();
    machine.in8(hardware::PORT_INPUT_STATUS_1);
  }
  EXPECT_EQ(machine.now(), due);
  EXPECT_TRUE(machine.pic().pending_vector()) << "IRQ 1 requested when the polls reach the byte's time";
}

}  // namespace
}  // namespace pc
