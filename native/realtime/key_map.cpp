/*
 * Turns a HID usage into the bytes a key sends, mostly by looking it up in a table built at
 * compile time. `scan_codes` first answers the two keys whose sequences don't fit a table entry,
 * then rejects usages without a code, and builds the rest from the entry: an optional prefix and
 * the code, with bit 7 set on release.
 */
#include "key_map.h"

namespace realtime {

namespace {

constexpr std::uint8_t EXTENDED = 0xE0, BREAK = 0x80;

struct SetOneKey {
  std::uint8_t code = 0;  // 0: none
  bool extended = false;  // sent behind E0h
};

// Indexed by HID usage, 00h..E7h.
constexpr std::array<SetOneKey, 0xE8> make_table() {
  // Entries not assigned below keep code 0, which `scan_codes` takes as no key; 46h and 48h stay
  // empty because it handles them before the lookup.
  std::array<SetOneKey, 0xE8> t{};
  constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) t[0x04 + i] = {letters[i]};
  for (int i = 0; i < 10; ++i) t[0x1E + i] = {static_cast<std::uint8_t>(0x02 + i)};  // 1..9, 0
  // One code for each usage from 28h to 39h in order; 2Bh stands twice because usages 31h and 32h
  // share it.
  constexpr std::uint8_t row[] = {0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B,
                                  0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A};  // Enter .. Caps Lock
  for (int i = 0; i < 18; ++i) t[0x28 + i] = {row[i]};
  for (int i = 0; i < 10; ++i) t[0x3A + i] = {static_cast<std::uint8_t>(0x3B + i)};  // F1..F10
  t[0x44] = {0x57};                                                                    // F11
  t[0x45] = {0x58};                                                                    // F12
  t[0x47] = {0x46};                                                                    // Scroll Lock
  // These codes come back in the keypad list below, and only the prefix tells them apart: Up is
  // E0h 48h, keypad 8 is 48h alone.
  constexpr std::uint8_t navigation[] = {0x52, 0x47, 0x49, 0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48};
  for (int i = 0; i < 10; ++i) t[0x49 + i] = {navigation[i], true};  // Insert .. Up
  t[0x53] = {0x45};                                                  // Num Lock
  t[0x54] = {0x35, true};                                            // keypad /
  t[0x55] = {0x37};
  t[0x56] = {0x4A};
  t[0x57] = {0x4E};
  t[0x58] = {0x1C, true};  // keypad Enter
  constexpr std::uint8_t keypad[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};
  for (int i = 0; i < 11; ++i) t[0x59 + i] = {keypad[i]};  // keypad 1..9, 0, .
  t[0x64] = {0x56};                                        // the key left of Z on ISO boards
  t[0x65] = {0x5D, true};                                  // Application
  // In usage order: Ctrl, Shift, Alt and GUI on the left, then the same four on the right.
  constexpr SetOneKey modifiers[] = {{0x1D}, {0x2A}, {0x38}, {0x5B, true}, {0x1D, true}, {0x36}, {0x38, true}, {0x5C, true}};
  for (int i = 0; i < 8; ++i) t[0xE0 + i] = modifiers[i];
  return t;
}

constexpr std::array<SetOneKey, 0xE8> SET_ONE = make_table();
constexpr std::uint16_t HID_PRINT_SCREEN = 0x46, HID_PAUSE = 0x48;

// The list may hold at most six bytes, the size of the array; the Pause sequence fills it.
ScanBytes bytes_of(std::initializer_list<std::uint8_t> list) {
  ScanBytes out;
  for (std::uint8_t b : list) out.bytes[out.count++] = b;
  return out;
}

}  // namespace

ScanBytes scan_codes(std::uint16_t hid_usage, bool pressed) {
  // Two keys send sequences of their own: Print Screen as a fake shift and
  // the key, Pause everything on pressing and nothing on release.
  if (hid_usage == HID_PRINT_SCREEN) {
    // The release undoes the press in reverse order: first the key (37h becomes B7h), then the
    // fake shift (2Ah becomes AAh).
    return pressed ? bytes_of({EXTENDED, 0x2A, EXTENDED, 0x37}) : bytes_of({EXTENDED, 0xB7, EXTENDED, 0xAA});
  }
  if (hid_usage == HID_PAUSE) return pressed ? bytes_of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) : ScanBytes{};
  // The size test must come first, since it keeps a usage beyond the table from being used as an
  // index.
  if (hid_usage >= SET_ONE.size() || SET_ONE[hid_usage].code == 0) return {};
  const SetOneKey key = SET_ONE[hid_usage];
  const auto code = static_cast<std::uint8_t>(pressed ? key.code : key.code | BREAK);
  return key.extended ? bytes_of({EXTENDED, code}) : bytes_of({code});
}

}  // namespace realtime
