// ModuleImage checks: the 28-byte prefix (title, body_length), the body's
// header ranges, and that every instrument's sample bytes and every pattern
// the order list names lie inside the body.
#include "module_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "player/module_format.h"

namespace core {

namespace {

using namespace player;

constexpr std::uint32_t HEADER_BYTES = player::body::INSTRUMENTS;  // fixed fields and 32 channel settings
constexpr std::uint32_t INSTRUMENT_RECORD_BYTES = instrument::RECORD_BYTES;

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%llXh", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

void check_module_image(const std::vector<std::uint8_t>& image, const std::string& name) {
  const auto fail = [&](const std::string& what) { throw std::runtime_error(name + ": " + what); };
  const std::uint32_t prefix = MODULE_PREFIX_BYTES;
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
                      orders = body[player::body::ORDER_COUNT], tempo = body[player::body::INITIAL_TEMPO];
  if (channels < 1 || channels > MAX_CHANNELS) fail("channel_count " + std::to_string(channels) + " is not 1..32");
  if (instruments < 1 || instruments > INSTRUMENT_SLOTS) {
    fail("instrument_count " + std::to_string(instruments) + " is not 1..128");
  }
  if (orders < 2) fail("order_count " + std::to_string(orders) + " is not 2..255");
  if (tempo < 1) fail("initial_tempo is 0");
  for (int c = 0; c < CHANNEL_SETTING_COUNT; ++c) {
    const std::uint8_t record = body[player::body::CHANNEL_SETTINGS + 2 * c + 1];
    if (record != NOT_PLAYED && record >= MAX_CHANNELS) {
      fail("channel setting " + std::to_string(c) + " names record " + std::to_string(record));
    }
  }
  const std::uint32_t orders_at = HEADER_BYTES + INSTRUMENT_RECORD_BYTES * instruments;
  if (orders_at + 4 * orders > body_length) fail("the instrument records and order list run past the body");

  for (std::uint32_t k = 0; k < instruments; ++k) {
    const std::uint8_t* record = body + HEADER_BYTES + INSTRUMENT_RECORD_BYTES * k;
    const std::uint64_t start = read_u32(record + instrument::SAMPLE_OFFSET), length = read_u16(record + instrument::SAMPLE_LENGTH);
    if (start + length > body_length) {
      fail("instrument " + std::to_string(k + 1) + "'s sample (offset " + hex(start) + ", " + std::to_string(length) +
           " bytes) runs past the body");
    }
  }

  bool end_marker = false, pattern_named = false;
  std::set<std::uint32_t> patterns;
  std::uint64_t pattern_bytes = 0;
  for (std::uint32_t i = 0; i < orders; ++i) {
    const std::uint32_t entry = read_u32(body + orders_at + 4 * i);
    if (entry == ORDER_END) {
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
    pattern_bytes += length;
  }
  if (!end_marker) fail("the order list has no end marker (FFFFFFFFh)");
  if (!pattern_named) fail("the order list names no pattern");
  if (pattern_bytes > PATTERN_AREA_BYTES) {
    fail("its patterns take " + std::to_string(pattern_bytes) + " bytes; the pattern area holds " +
         std::to_string(PATTERN_AREA_BYTES));
  }
}

std::vector<std::uint8_t> read_module_image(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read module " + path);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read module " + path);
  check_module_image(bytes, path);
  return bytes;
}

}  // namespace core
