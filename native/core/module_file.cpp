// ModuleImage checks: the 28-byte prefix (title, body_length), the body's
// header ranges, every instrument's sample bytes inside the body and its card
// addresses inside the card memory the image declares, an order list whose
// search always finds a pattern, and every pattern it names walked row by row.
#include "module_file.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>

#include "gus/registers.h"
#include "player/module_format.h"
#include "tools/fileio/files.h"

namespace core {

namespace {

using namespace player;

constexpr std::uint32_t HEADER_BYTES = player::body::INSTRUMENTS;  // fixed fields and 32 channel settings
constexpr std::uint32_t INSTRUMENT_RECORD_BYTES = instrument::RECORD_BYTES;

using Fail = std::function<void(const std::string&)>;

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%llXh", static_cast<unsigned long long>(v));
  return text;
}

// The loader uploads sample_length bytes from sample_start's byte address and
// the voices play between the three addresses: all of it inside the declared
// banks (a start near the top would wrap the upload to address 0) and clear
// of the rest area.
void check_instrument(const std::uint8_t* body, std::uint32_t body_length, std::uint32_t k, std::uint32_t dram_bytes,
                      const Fail& fail) {
  const std::uint8_t* record = body + HEADER_BYTES + INSTRUMENT_RECORD_BYTES * k;
  const std::string who = "instrument " + std::to_string(k + 1) + "'s ";
  const std::uint64_t offset = read_u32(record + instrument::SAMPLE_OFFSET);
  const std::uint64_t length = read_u16(record + instrument::SAMPLE_LENGTH);
  if (offset + length > body_length) {
    fail(who + "sample (offset " + hex(offset) + ", " + std::to_string(length) + " bytes) runs past the body");
  }
  const std::string declared = std::to_string(dram_bytes / 1024) + " KB of card memory the image declares";
  const struct {
    const char* name;
    int field;
  } addresses[] = {{"sample_start", instrument::SAMPLE_START},
                   {"loop_start", instrument::LOOP_START},
                   {"loop_end", instrument::LOOP_END}};
  for (const auto& a : addresses) {
    const std::uint32_t dram = read_u32(record + a.field) >> gus::ADDRESS_FRACTION_BITS;
    if (dram >= dram_bytes) fail(who + a.name + " (DRAM " + hex(dram) + ") lies outside the " + declared);
  }
  const std::uint64_t first = read_u32(record + instrument::SAMPLE_START) >> gus::ADDRESS_FRACTION_BITS;
  const std::uint64_t end = first + length;
  if (end > dram_bytes) {
    fail(who + "sample (DRAM " + hex(first) + ", " + std::to_string(length) + " bytes) runs past the " + declared);
  }
  if (length != 0 && first < REST_AREA_END && end > REST_AREA_FIRST) {
    fail(who + "sample (DRAM " + hex(first) + ", " + std::to_string(length) + " bytes) overlaps the rest area at DRAM " +
         hex(REST_AREA_FIRST) + ".." + hex(REST_AREA_END - 1));
  }
}

// Exactly 64 rows, each closed by its 0 byte, with every entry's bytes inside
// the pattern's stored length: the row decoder and pattern break's row skip
// read no further. Returns whether a note cut is among them.
bool check_pattern_rows(const std::uint8_t* rows, std::uint32_t length, std::uint32_t at, const Fail& fail) {
  const std::string pattern = "the pattern at " + hex(at) + " (" + std::to_string(length) + " bytes)";
  std::uint32_t pos = 0;
  bool note_cut = false;
  for (int row = 0; row < ROWS_PER_PATTERN; ++row) {
    for (;;) {
      if (pos >= length) {
        fail(pattern + " ends inside row " + std::to_string(row) + "; it needs 64 rows, each closed by a 0 byte");
      }
      const std::uint32_t entry_at = pos;
      const std::uint8_t flag = rows[pos++];
      if (flag == 0) break;
      if (flag & ENTRY_NOTE) pos += 2;
      if (flag & ENTRY_VOLUME) pos += 1;
      if (flag & ENTRY_EFFECT) pos += 2;
      if (pos > length) {
        fail(pattern + ": the entry at byte " + std::to_string(entry_at) + " of row " + std::to_string(row) +
             " runs past its end");
      }
      if ((flag & ENTRY_NOTE) && rows[entry_at + 1] == NOTE_CUT) note_cut = true;
    }
  }
  return note_cut;
}

}  // namespace

void check_module_image(const std::vector<std::uint8_t>& image, const std::string& name) {
  const Fail fail = [&](const std::string& what) { throw std::runtime_error(name + ": " + what); };
  const std::uint32_t prefix = MODULE_PREFIX_BYTES;
  // An S3M's signature lies where a module image has channel settings that
  // it would refuse anyway.
  constexpr std::size_t S3M_SIGNATURE_AT = 44;
  if (image.size() >= S3M_SIGNATURE_AT + 4 && std::memcmp(&image[S3M_SIGNATURE_AT], "SCRM", 4) == 0) {
    fail("is an S3M file, not a module image; convert it with s3mconv first (s3mconv " + name + " module.bin)");
  }
  if (image.size() < prefix + HEADER_BYTES) {
    fail("only " + std::to_string(image.size()) + " bytes; a module image has a 28-byte prefix and at least a " +
         std::to_string(HEADER_BYTES) + "-byte body header");
  }
  if (image.size() > 0xFFFFFFFFu) fail("too large for a module image");
  const std::uint32_t body_length = read_u32(&image[player::prefix::BODY_LENGTH]);
  if (body_length != image.size() - prefix) {
    fail("the prefix's body_length is " + std::to_string(body_length) + " but " + std::to_string(image.size() - prefix) +
         " bytes follow the 28-byte prefix");
  }
  const std::uint8_t* body = &image[prefix];
  const std::uint32_t channels = body[player::body::CHANNEL_COUNT], instruments = body[player::body::INSTRUMENT_COUNT],
                      orders = body[player::body::ORDER_COUNT], tempo = body[player::body::INITIAL_TEMPO],
                      banks = body[player::body::DRAM_NEEDED];
  if (channels < 1 || channels > MAX_CHANNELS) fail("channel_count " + std::to_string(channels) + " is not 1..32");
  if (instruments < 1 || instruments > INSTRUMENT_SLOTS) {
    fail("instrument_count " + std::to_string(instruments) + " is not 1..128");
  }
  if (orders < 2) fail("order_count " + std::to_string(orders) + " is not 2..255");
  if (tempo < 1) fail("initial_tempo is 0");
  if (banks > gus::DRAM_MAX_BANKS) {
    fail("dram_needed " + std::to_string(banks) + " is more than the card's 4 banks of 256 KB");
  }
  for (int c = 0; c < CHANNEL_SETTING_COUNT; ++c) {
    const std::uint8_t record = body[player::body::CHANNEL_SETTINGS + 2 * c + 1];
    if (record != NOT_PLAYED && record >= MAX_CHANNELS) {
      fail("channel setting " + std::to_string(c) + " names record " + std::to_string(record));
    }
  }
  const std::uint32_t orders_at = HEADER_BYTES + INSTRUMENT_RECORD_BYTES * instruments;
  if (orders_at + 4 * orders > body_length) fail("the instrument records and order list run past the body");

  // Every card has the first bank, where the rest area lies: an image that
  // declares none may still point its voices there.
  const std::uint32_t dram_bytes = (banks < 1 ? 1 : banks) * gus::DRAM_BANK_BYTES;
  for (std::uint32_t k = 0; k < instruments; ++k) check_instrument(body, body_length, k, dram_bytes, fail);

  // The order search goes on at entry 0 after the end marker: a pattern must
  // come before the first end marker, or the search never finds one.
  bool end_marker = false, pattern_named = false, note_cut = false;
  std::set<std::uint32_t> patterns;
  std::uint64_t pattern_bytes = 0;
  for (std::uint32_t i = 0; i < orders; ++i) {
    const std::uint32_t entry = read_u32(body + orders_at + 4 * i);
    if (entry == ORDER_END) {
      if (!pattern_named && !end_marker) {
        fail("the order list's end marker at entry " + std::to_string(i) +
             " comes before any pattern; play would find no pattern to start");
      }
      end_marker = true;
      continue;
    }
    if (entry == ORDER_SKIP) continue;
    pattern_named = true;
    if (!patterns.insert(entry).second) continue;
    if (std::uint64_t{entry} + 2 > body_length) fail("order " + std::to_string(i) + " names offset " + hex(entry) + ", past the body");
    const std::uint32_t length = read_u16(body + entry);
    if (std::uint64_t{entry} + 2 + length > body_length) {
      fail("the pattern at " + hex(entry) + " (" + std::to_string(length) + " bytes) runs past the body");
    }
    note_cut |= check_pattern_rows(body + entry + 2, length, entry, fail);
    pattern_bytes += length;
  }
  if (!end_marker) fail("the order list has no end marker (FFFFFFFFh)");
  // Note cut plays instrument slot 100, silent only while it is past the
  // instruments.
  if (note_cut && instruments >= NOTE_CUT_INSTRUMENT) {
    fail("note cut is used with " + std::to_string(instruments) + " instruments; it plays instrument " +
         std::to_string(NOTE_CUT_INSTRUMENT) + ", so it needs at most " + std::to_string(NOTE_CUT_INSTRUMENT - 1));
  }
  if (pattern_bytes > PATTERN_AREA_BYTES) {
    fail("its patterns take " + std::to_string(pattern_bytes) + " bytes; the pattern area holds " +
         std::to_string(PATTERN_AREA_BYTES));
  }
}

// The largest image: every instrument record and order entry, a full pattern
// area and samples filling the card's memory.
constexpr std::uint32_t MAX_IMAGE_BYTES = MODULE_PREFIX_BYTES + HEADER_BYTES +
                                          INSTRUMENT_RECORD_BYTES * INSTRUMENT_SLOTS + 4 * MAX_ORDERS +
                                          PATTERN_AREA_BYTES + gus::DRAM_MAX_BANKS * gus::DRAM_BANK_BYTES;
constexpr fileio::InputLimit MODULE_IMAGE{MAX_IMAGE_BYTES, "a module image"};

std::vector<std::uint8_t> read_module_image(const std::string& path) {
  std::vector<std::uint8_t> bytes = fileio::read_file(path, MODULE_IMAGE);
  check_module_image(bytes, path);
  return bytes;
}

}  // namespace core
