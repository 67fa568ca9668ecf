/*
 * Finds the start-up line at the beginning of a program's entry segment and replaces it in place,
 * so no byte moves and the program keeps its size. find_slot does the search for both public
 * functions and throws when there is no such line. with_banner then checks the new text against
 * the slot and works on a copy.
 */
#include "start_banner.h"

#include <algorithm>
#include <stdexcept>

namespace contentblock {

namespace {

// MZ header fields (in bytes from its start).
constexpr std::size_t MZ_HEADER_PARAGRAPHS = 0x08, MZ_ENTRY_SEGMENT = 0x16, MZ_FIELDS = 0x18;
// A banner longer than a DOS screen line is no banner of ours.
constexpr std::size_t MOST_BANNER_BYTES = 80 + 3;

struct Slot {
  std::size_t at, columns;  // the text's first byte in the file; the characters before CR LF "$"
};

Slot find_slot(std::span<const std::uint8_t> program, const std::string& name) {
  const auto fail = [&](const std::string& why) { throw std::runtime_error(name + ": " + why); };
  if (program.size() < MZ_FIELDS || program[0] != 'M' || program[1] != 'Z') fail("not an MZ executable");
  const auto word = [&](std::size_t at) { return std::size_t{program[at]} | std::size_t{program[at + 1]} << 8; };
  // Both fields count 16-byte paragraphs: 2 and 1 give 32 + 16 = 48. If this lies past the file's
  // end, the loop below does not run and the search fails.
  const std::size_t at = word(MZ_HEADER_PARAGRAPHS) * 16 + word(MZ_ENTRY_SEGMENT) * 16;
  const std::size_t end = std::min(program.size(), at + MOST_BANNER_BYTES);
  for (std::size_t k = at; k < end; ++k) {
    if (program[k] == '$') {
      if (k - at < 2 || program[k - 2] != '\r' || program[k - 1] != '\n') break;
      return {at, k - 2 - at};
    }
    if ((program[k] < 0x20 && program[k] != '\r' && program[k] != '\n') || program[k] > 0x7E) break;
  }
  fail("no start-up banner (a line ending in CR LF \"$\") where its entry's segment begins");
  return {};
}

}  // namespace

std::size_t banner_columns(std::span<const std::uint8_t> program, const std::string& name) {
  return find_slot(program, name).columns;
}

std::vector<std::uint8_t> with_banner(std::span<const std::uint8_t> program, const std::string& text,
                                      const std::string& name) {
  const Slot slot = find_slot(program, name);
  if (text.size() > slot.columns) {
    throw std::invalid_argument("the start-up line \"" + text + "\": " + std::to_string(text.size()) +
                                " characters, INTRO.EXE has room for " + std::to_string(slot.columns));
  }
  // Where char is signed, a byte over 0x7F is negative and caught by the first comparison; where
  // it is unsigned, by the second.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
    throw std::invalid_argument("the start-up line \"" + text + "\": not printable ASCII");
  }
  std::vector<std::uint8_t> out(program.begin(), program.end());
  std::uint8_t* p = out.data() + slot.at;
  const std::string line = text + "\r\n$";
  // Clearing the slot first removes the tail of a longer old line. DOS prints up to the "$", so
  // the zeros behind it are not shown.
  std::fill(p, p + slot.columns + 3, 0);
  std::copy(line.begin(), line.end(), p);
  return out;
}

}  // namespace contentblock
