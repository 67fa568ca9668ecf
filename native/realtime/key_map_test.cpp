// Host keys (HID usages) to set-1 scan codes, and live keys into the
// emulated keyboard controller.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hardware/kbc.h"
#include "key_map.h"
#include "live_keyboard.h"

namespace realtime {
namespace {

// Keeps only the first `count` bytes, so the unused zeros of the array don't enter the comparison;
// a key without a code gives an empty vector.
std::vector<int> bytes(std::uint16_t usage, bool pressed) {
  const ScanBytes s = scan_codes(usage, pressed);
  return {s.bytes.begin(), s.bytes.begin() + s.count};
}

struct KeyCase {
  const char* key;
  std::uint16_t usage;
  std::vector<int> make, release;
};

// Takes keys from the ends of several table ranges, where a shifted index would show, along with
// prefixed keys, both special sequences, an empty entry and a usage past the table.
TEST(key_map, KeysSendTheirSetOneBytes) {
  const KeyCase cases[] = {
      {"Escape", 0x29, {0x01}, {0x81}},
      {"A", 0x04, {0x1E}, {0x9E}},
      {"Z", 0x1D, {0x2C}, {0xAC}},
      {"1", 0x1E, {0x02}, {0x82}},
      {"0", 0x27, {0x0B}, {0x8B}},
      {"Enter", 0x28, {0x1C}, {0x9C}},
      {"Space", 0x2C, {0x39}, {0xB9}},
      {"Grave", 0x35, {0x29}, {0xA9}},
      {"Slash", 0x38, {0x35}, {0xB5}},
      {"F1", 0x3A, {0x3B}, {0xBB}},
      {"F10", 0x43, {0x44}, {0xC4}},
      {"F11", 0x44, {0x57}, {0xD7}},
      {"F12", 0x45, {0x58}, {0xD8}},
      {"Insert", 0x49, {0xE0, 0x52}, {0xE0, 0xD2}},
      {"Up", 0x52, {0xE0, 0x48}, {0xE0, 0xC8}},
      {"Right", 0x4F, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"KeypadSlash", 0x54, {0xE0, 0x35}, {0xE0, 0xB5}},
      {"KeypadEnter", 0x58, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"Keypad1", 0x59, {0x4F}, {0xCF}},
      {"Keypad0", 0x62, {0x52}, {0xD2}},
      {"KeypadPeriod", 0x63, {0x53}, {0xD3}},
      {"IntlBackslash", 0x64, {0x56}, {0xD6}},
      {"ControlLeft", 0xE0, {0x1D}, {0x9D}},
      {"ShiftRight", 0xE5, {0x36}, {0xB6}},
      {"AltRight", 0xE6, {0xE0, 0x38}, {0xE0, 0xB8}},
      {"MetaLeft", 0xE3, {0xE0, 0x5B}, {0xE0, 0xDB}},
      {"PrintScreen", 0x46, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Pause", 0x48, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      {"F13 (none in set 1)", 0x68, {}, {}},
      {"beyond the table", 0x1234, {}, {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(bytes(c.usage, true), c.make) << c.key;
    EXPECT_EQ(bytes(c.usage, false), c.release) << c.key;
  }
}

// Follows three strokes through `deliver` and checks the byte times twice: as recorded by the
// keyboard, and as the controller then reports them.
TEST(live_keyboard, KeysKeepTheirSpacingInEmulatedTime) {
  constexpr std::uint32_t RATE = 44'100;
  LiveKeyboard keyboard(RATE);
  pc::Kbc8042 kbc({});
  // Up pressed, released 441 frames (10 ms) later; both reach the emulation at one retrace.
  keyboard.key(0x52, true, 10'000);
  keyboard.key(0x52, false, 10'441);
  // Up has no key before it and goes out at 50,000; its release keeps the 441 frames between them,
  // which is below the 50 ms limit.
  keyboard.deliver(kbc, 50'000);
  // Escape pressed much later, seen at the next retrace.
  keyboard.key(0x29, true, 90'000);
  // Escape comes 79,559 frames, about 1.8 s, after the last key. That gap would put it far past
  // this retrace, so it is cut to 50 ms after 70,000.
  keyboard.deliver(kbc, 70'000);
  keyboard.deliver(kbc, 90'000);  // nothing new
  // The same integer arithmetic as in `deliver`, so both round alike and the times can be compared
  // exactly.
  const pc::Clocks ten_ms = 441 * pc::INPUT_CLOCK_HZ / RATE;
  // The two bytes of a prefixed key are sent for the same moment, but the second arrives
  // `KEY_BYTE_CLOCKS` after the first.
  const std::vector<std::pair<pc::Clocks, int>> expected{{50'000, 0xE0},
                                                         {50'000 + pc::KEY_BYTE_CLOCKS, 0x48},
                                                         {50'000 + ten_ms, 0xE0},
                                                         {50'000 + ten_ms + pc::KEY_BYTE_CLOCKS, 0xC8},
                                                         {70'000 + pc::INPUT_CLOCK_HZ / 20, 0x01}};
  std::vector<std::pair<pc::Clocks, int>> sent;
  for (const pc::KeyEvent& e : keyboard.sent()) sent.emplace_back(e.time, e.scancode);
  EXPECT_EQ(sent, expected) << "the last key is held back at most 50 ms";
  // And the controller has them queued at those times.
  std::vector<std::pair<pc::Clocks, int>> arrived;
  // Each event's time is noted before the event is taken, and its byte is read at that time,
  // before going on to the next.
  while (kbc.next_event() != pc::Kbc8042::NEVER) {
    const pc::Clocks at = kbc.next_event();
    kbc.take_event();
    arrived.emplace_back(at, kbc.read8(hardware::PORT_KBC_DATA, at));
  }
  EXPECT_EQ(arrived, expected);
}

}  // namespace
}  // namespace realtime
