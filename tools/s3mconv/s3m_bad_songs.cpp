/*
 * Builds a table of broken songs, each paired with words its refusal must contain. They all start
 * from small_module: some are changed as a Module and then written, others are written first and
 * then changed byte by byte. Offsets into the written file are computed once from the unchanged
 * module, so they hold for the byte changes only.
 */
#include "s3m_bad_songs.h"

#include <functional>

#include "s3m_fixture.h"
#include "s3m_layout.h"
#include "s3m_read.h"
#include "s3m_write.h"

namespace s3m::fixture {

std::vector<BadSong> bad_songs() {
  const Module good = small_module();
  const std::size_t ins_ptr = instrument_pointer_offset(good);
  // The pattern parapointers follow the instruments' two-byte ones. With two orders and two
  // instruments the tables start at 62h and 66h, so the truncated_tables entry, cut to 62h bytes,
  // ends right after the order list.
  const std::size_t pat_ptr = ins_ptr + 2 * good.instruments.size();
  using Bytes = std::vector<std::uint8_t>;
  // For faults in the song's content: write_s3m lays out the changed module, so offsets and counts
  // in the file still agree with it.
  auto from_module = [](std::function<void(Module&)> change) {
    Module m = small_module();
    change(m);
    return write_s3m(m);
  };
  // For faults in the file's structure, which a Module cannot express. The good song is written
  // anew for each call, so changes do not add up.
  auto from_bytes = [&](std::function<void(Bytes&)> change) {
    Bytes b = write_s3m(good);
    change(b);
    return b;
  };
  // Instrument 2's header given a length and flags, the file padded to
  // `size` bytes: sizes from these fields overflow 32 bits.
  auto sample_fields = [&](std::uint32_t length, std::uint8_t flags, std::size_t size) {
    return from_bytes([&](Bytes& b) {
      // The second parapointer, counted in 16-byte paragraphs, leads to instrument 2's header.
      const std::size_t header = read_u16(b, ins_ptr + 2) * 16u;
      write_u32(b, header + layout::INS_LENGTH, length);
      b[header + layout::INS_FLAGS] = flags;
      b.resize(size);
    });
  };
  auto c2spd = [&](std::uint32_t value) {
    return from_bytes([&](Bytes& b) { write_u32(b, read_u16(b, ins_ptr + 2) * 16u + layout::INS_C2SPD, value); });
  };
  auto sized = [&](std::size_t size) { return from_bytes([&](Bytes& b) { b.resize(size); }); };
  // Four bytes a frame: 2^30 frames make 4,294,967,296 bytes, which would wrap to 0 in 32 bits and
  // look like a sample that fits. The expected messages hold the full 64-bit sizes.
  constexpr std::uint8_t WIDE_STEREO = layout::INS_FLAG_16BIT | layout::INS_FLAG_STEREO;
  const std::string too_large = "is larger than 8 MB, the most a song file can be";
  // The messages are fragments, so the rest of a refusal's wording may change freely. Parapointer
  // 2 means offset 32, inside the header, and FFF0h means 1,048,320, far past the end of this
  // small file. The row that cuts three bytes off counts on instrument 2's data being the last
  // thing in the file.
  return {
      {"truncated_header", from_bytes([](Bytes& b) { b.resize(0x50); }), "header: truncated"},
      {"not_an_s3m", from_bytes([](Bytes& b) { b[0x2C] = 'X'; }), "not a song this converter knows"},
      {"truncated_tables", from_bytes([](Bytes& b) { b.resize(0x62); }), "header (order list and parapointers"},
      {"instrument_parapointer_into_the_header",
       from_bytes([&](Bytes& b) { write_u16(b, ins_ptr, 2); }), "instrument 1: bad parapointer"},
      {"instrument_parapointer_past_the_end",
       from_bytes([&](Bytes& b) { write_u16(b, ins_ptr, 0xFFF0); }), "instrument 1: bad parapointer"},
      {"pattern_past_the_end_of_the_file",
       from_bytes([&](Bytes& b) { write_u16(b, pat_ptr, 0xFFF0); }), "pattern 0: starts at offset"},
      {"pattern_rows_past_the_end_of_the_file",
       from_bytes([&](Bytes& b) {
         // Rounds up to a paragraph and adds one more: 100 bytes would become 128. Read as a flag,
         // 21h announces a note, so entries take three bytes.
         b.resize((b.size() + 15) / 16 * 16 + 16, 0x21);  // entries without a closing 0
         // Points at the last paragraph, whose first two bytes give the length 2121h, past the end
         // of the file. The 14 bytes left hold four entries and part of a fifth, so row 0 is never
         // closed.
         write_u16(b, pat_ptr, static_cast<unsigned>(b.size() / 16 - 1));
       }),
       "pattern 0 row 0"},
      {"sample_data_past_the_end_of_the_file", from_bytes([](Bytes& b) { b.resize(b.size() - 3); }),
       "instrument 2: sample data"},
      {"packed_sample",
       from_bytes([&](Bytes& b) { b[read_u16(b, ins_ptr) * 16u + layout::INS_PACK] = 1; }), "packed sample data"},
      {"instrument_past_the_count", from_module([](Module& m) { m.patterns[0].rows[0][0].instrument = 5; }),
       "instrument 5, but the module has 2"},
      {"more_than_99_instruments_with_note_cut",
       from_module([](Module& m) {
         m.instruments.resize(100, m.instruments[1]);
         // 100 instruments are within the general limit of 128; the note cut is what brings in the
         // lower one.
         m.patterns[0].rows[1][0] = {.has_note = true, .note = NOTE_CUT};
       }),
       "note cut needs at most 99"},
      {"more_than_128_instruments", from_module([](Module& m) { m.instruments.resize(129, m.instruments[1]); }),
       "129 instruments, at most 128"},
      {"order_names_a_missing_pattern", from_module([](Module& m) { m.orders = {0, 3, ORDER_END}; }),
       "order list: entry 1 names pattern 3"},
      {"no_pattern_referenced", from_module([](Module& m) { m.orders = {ORDER_SKIP, ORDER_END}; }),
       "references no pattern"},
      {"end_marker_before_any_pattern", from_module([](Module& m) { m.orders = {ORDER_END, 0, ORDER_END}; }),
       "order list: entry 0 is the end marker (255), before any pattern"},
      {"skip_and_end_marker_before_any_pattern",
       from_module([](Module& m) { m.orders = {ORDER_SKIP, ORDER_END, 0}; }),
       "order list: entry 1 is the end marker (255), before any pattern"},
      {"order_jump_past_the_list",
       from_module([](Module& m) { m.patterns[0].rows[0][0] = {.has_effect = true, .command = 2, .info = 2}; }),
       "order jump B02 names order 2"},
      {"sample_too_long", from_module([](Module& m) { m.instruments[1].data = ramp(65535); }),
       "at most 65,534"},
      {"no_enabled_channel", from_module([](Module& m) { m.channel_settings.fill(CHANNEL_DISABLED_BIT); }),
       "no enabled sample channel"},
      {"patterns_larger_than_the_pattern_area",
       from_module([](Module& m) {
         Pattern full;
         for (Row& row : full.rows) {
           // All three parts present take 6 bytes with the flag, so a pattern packs to 64 x (32 x
           // 6 + 1) = 12,352 bytes. Five would fit in 65,536; six make 74,112.
           for (Cell& c : row) c = {true, 0x40, 1, true, 10, true, 4, 1};
         }
         // Enables all 32 slots; entries of channels that do not play would be left out and the
         // patterns would shrink.
         m.channel_settings.fill(0);
         m.patterns.assign(6, full);
         m.orders = {0, 1, 2, 3, 4, 5, ORDER_END};
       }),
       "the player's pattern area holds 65,536"},
      {"sample_of_2_30_16_bit_stereo_frames", sample_fields(1u << 30, WIDE_STEREO, 124 << 10),
       "4294967296 bytes, lies outside the file"},
      {"sample_of_2_31_8_bit_frames", sample_fields(1u << 31, 0, 124 << 10), "2147483648 bytes"},
      {"sample_of_4g_16_bit_stereo_frames", sample_fields(0xFFFFFFFFu, WIDE_STEREO, 4096), "17179869180 bytes"},
      {"c2spd_beyond_32_bits_at_the_card", c2spd(0xFFFFFFFFu), "C2Spd 4294967295 is too high"},
      {"c2spd_just_above_the_card", c2spd(190000), "C2Spd 190000 is too high"},
      {"one_byte_over_8_mb", sized((8u << 20) + 1), too_large},
      {"file_of_10_mb", sized(10u << 20), too_large},
      {"file_of_50_mb", sized(50u << 20), too_large},
  };
}

}  // namespace s3m::fixture
