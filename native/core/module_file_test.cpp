// The check before play: what the loader, the row decoder and the order
// search would read blindly must be refused with the offending part named.
#include "module_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/unit/module_builder.h"

namespace {

using player_test::Cell;
using player_test::ModuleBuilder;
using player_test::ORDER_END;
using player_test::ORDER_SKIP;
using Image = std::vector<std::uint8_t>;

// Size of the prefix; offsets within the body are added to this to index the image.
constexpr std::size_t BODY = 28;

// Stores the low byte first, the order in which shorten_pattern reads the length back.
void put16(Image& image, std::size_t at, std::uint32_t v) {
  image[at] = static_cast<std::uint8_t>(v);
  image[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The builder puts the first pattern's length word right after the order list.
std::size_t first_pattern(const ModuleBuilder& m) { return BODY + 72 + 23 * m.instruments.size() + 4 * m.orders.size(); }

// Gives the error text, or "" when the image is accepted. Only std::runtime_error is caught;
// another kind of exception escapes and fails the test.
std::string check_message(const Image& image) {
  try {
    core::check_module_image(image, "m.bin");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

// Each case builds its own module, so no change carries over to the next. The patch works on the
// finished bytes, to break a field after the builder has written it.
struct BrokenCase {
  const char* name;
  std::function<ModuleBuilder()> module;
  std::function<void(const ModuleBuilder&, Image&)> patch;  // applied to the built image
  const char* message;                                      // part of the error; "" = passes
};

ModuleBuilder with_orders(std::vector<int> orders) {
  ModuleBuilder m;
  m.orders = std::move(orders);
  return m;
}

// Takes plain DRAM byte addresses and shifts them into the record's form with 9 fraction bits,
// which the check shifts out again. One bank is 256 KB, so by default addresses from 40000h up are
// refused.
ModuleBuilder with_instrument(std::uint32_t start, std::uint32_t loop_start, std::uint32_t loop_end,
                              std::size_t length, std::uint8_t banks = 1) {
  ModuleBuilder m;
  m.dram_needed = banks;
  m.instruments[0].sample_start = start << 9;
  m.instruments[0].loop_start = loop_start << 9;
  // The fraction bits are all set, yet the check drops them: loop_end 3FFFEh still counts as byte
  // 3FFFEh.
  m.instruments[0].loop_end = loop_end << 9 | 0x1FF;
  // The check uses the sample's length and place but not its contents, so the fill value is
  // arbitrary.
  m.instruments[0].data.assign(length, 1);
  return m;
}

// A last row with one full entry (flag, note, instrument, volume, effect, parameter): 6 bytes.
ModuleBuilder with_full_last_row() {
  // Rows 0 to 62 are empty and take one 0 byte each, so the entry starts at byte 63 and ends
  // before byte 69. With the closing 0 and the two trailing bytes the pattern is 72 bytes long.
  ModuleBuilder m;
  m.patterns[0] = {Cell{63, 0, player_test::note(4, 0), 1, 40, 4, 0x10}};
  return m;
}

ModuleBuilder with_instruments(std::size_t count) {
  ModuleBuilder m;
  m.instruments.resize(count);
  return m;
}

// The cell's note 0xFE is the note cut. The check refuses it from 100 instruments on, because slot
// 100 would then be a real instrument.
ModuleBuilder with_note_cut(std::size_t instruments) {
  ModuleBuilder m = with_instruments(instruments);
  m.patterns[0] = {Cell{8, 0, 0xFE, 0}};
  return m;
}

void no_patch(const ModuleBuilder&, Image&) {}

// The builder's pattern: 64 rows plus two trailing zero bytes, so a length
// two short still holds every row, three short cuts the last row's 0.
void shorten_pattern(std::size_t by, const ModuleBuilder& m, Image& image) {
  // The offset depends on the instrument and order counts, so m must be the builder that made this
  // image. One instrument and two orders give 28 + 72 + 23 + 8 = 131.
  const std::size_t at = first_pattern(m);
  // Only the length word changes and no byte is removed, so the prefix's body_length still matches
  // and the pattern check is reached. Four off the usual 66 leaves 62.
  put16(image, at, static_cast<std::uint32_t>(image[at] | image[at + 1] << 8) - static_cast<std::uint32_t>(by));
}

// The check stops at its first failure, so a broken case must pass all the tests that come before
// the one it aims at. Many cases sit on either side of a limit: a sample at 3FFF8h with 8 bytes
// ends at 40000h, exactly one bank, and passes, while FFFF0h with 32 bytes ends at 100010h, past
// four banks, and fails.
const BrokenCase CASES[] = {
    {"valid", [] { return ModuleBuilder{}; }, no_patch, ""},
    {"pattern without its trailing bytes", [] { return ModuleBuilder{}; },
     [](const ModuleBuilder& m, Image& i) { shorten_pattern(2, m, i); }, ""},
    {"pattern whose last row is not closed", [] { return ModuleBuilder{}; },
     [](const ModuleBuilder& m, Image& i) { shorten_pattern(3, m, i); }, "ends inside row 63"},
    {"pattern four bytes short: row 62 not closed", [] { return ModuleBuilder{}; },
     [](const ModuleBuilder& m, Image& i) { shorten_pattern(4, m, i); }, "(62 bytes) ends inside row 62"},
    {"pattern with no row at all", [] { return ModuleBuilder{}; },
     [](const ModuleBuilder& m, Image& i) { put16(i, first_pattern(m), 0); }, "(0 bytes) ends inside row 0"},
    {"entry cut by the length", with_full_last_row,
     [](const ModuleBuilder& m, Image& i) { shorten_pattern(2 + 1 + 2, m, i); },
     "the entry at byte 63 of row 63 runs past its end"},
    {"entry cut before its flag's row end", with_full_last_row,
     [](const ModuleBuilder& m, Image& i) { shorten_pattern(2 + 1, m, i); }, "ends inside row 63"},
    {"order list starting with the end marker", [] { return with_orders({ORDER_END, 0}); }, no_patch,
     "end marker at entry 0 comes before any pattern"},
    {"order list of skip, end, pattern", [] { return with_orders({ORDER_SKIP, ORDER_END, 0}); }, no_patch,
     "end marker at entry 1 comes before any pattern"},
    {"order list of skips only", [] { return with_orders({ORDER_SKIP, ORDER_SKIP}); }, no_patch,
     "no end marker"},
    {"pattern after a later end marker", [] { return with_orders({0, ORDER_END, 0, ORDER_END}); }, no_patch, ""},
    {"sample start near the top of card memory", [] { return with_instrument(0xFFFF0, 0xFFFF0, 0xFFFFE, 32, 4); },
     no_patch, "sample (DRAM FFFF0h, 32 bytes) runs past the 1024 KB of card memory the image declares"},
    {"sample start past the declared banks", [] { return with_instrument(0x40000, 0x40000, 0x40006, 8); }, no_patch,
     "instrument 1's sample_start (DRAM 40000h) lies outside the 256 KB"},
    {"loop end past the declared banks", [] { return with_instrument(64, 64, 0x80000, 8, 2); }, no_patch,
     "loop_end (DRAM 80000h) lies outside the 512 KB"},
    {"loop start past the card's 20 bits", [] { return with_instrument(64, 0x100000, 70, 8, 4); }, no_patch,
     "loop_start (DRAM 100000h) lies outside"},
    {"sample over the rest area", [] { return with_instrument(40, 40, 46, 8); }, no_patch,
     "overlaps the rest area"},
    {"sample ending where the rest area starts", [] { return with_instrument(24, 24, 30, 8); }, no_patch, ""},
    {"sample filling the last declared byte", [] { return with_instrument(0x3FFF8, 0x3FFF8, 0x3FFFE, 8); }, no_patch,
     ""},
    {"no banks declared: voices in the first bank", [] { return with_instrument(32, 32, 32, 0, 0); }, no_patch, ""},
    {"note cut with 100 instruments", [] { return with_note_cut(100); }, no_patch,
     "note cut is used with 100 instruments; it plays instrument 100"},
    {"note cut with 99 instruments", [] { return with_note_cut(99); }, no_patch, ""},
    {"100 instruments without note cut", [] { return with_instruments(100); }, no_patch, ""},
    {"more banks than the card has", [] { return with_instrument(64, 64, 70, 8, 5); }, no_patch,
     "dram_needed 5 is more than the card's 4 banks"},
};

TEST(ModuleImageCheck, RefusesWhatTheLoaderAndDecoderWouldReadBlindly) {
  for (const BrokenCase& c : CASES) {
    // Kept beside the image because the patch needs its counts to find the first pattern.
    const ModuleBuilder module = c.module();
    Image image = module.image();
    c.patch(module, image);
    const std::string message = check_message(image);
    // Accepted images need their own branch: searching for an empty string succeeds in any text,
    // so the search below would let every error through.
    if (*c.message == '\0') {
      EXPECT_EQ(message, "") << c.name;
    } else {
      // rfind from position 0 matches only at the very start, so the message must open with the
      // name passed to the check. An image wrongly accepted gives "" and fails here too.
      EXPECT_EQ(message.rfind("m.bin: ", 0), 0u) << c.name << ": said '" << message << "'";
      EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": said '" << message << "'";
    }
  }
}

}  // namespace
