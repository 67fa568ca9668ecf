// The conventional memory DOS needs free to start an MZ executable, counted
// as its loaders count it: the header's 512-byte pages whole (the byte count
// of the last page plays no part; FreeDOS refuses a block one paragraph
// smaller), less the header, then the minimum allocation and the PSP.
// One figure for every text that tells a user what INTRO.EXE needs.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fileio {

inline constexpr std::uint32_t DOS_PSP_BYTES = 0x100;

inline std::uint32_t dos_load_bytes(std::uint32_t pages, std::uint32_t header_paragraphs,
                                    std::uint32_t min_paragraphs) {
  return pages * 512 - header_paragraphs * 16 + min_paragraphs * 16 + DOS_PSP_BYTES;
}

// From the executable's first bytes; nothing when they are no MZ header.
inline std::optional<std::uint32_t> dos_load_bytes(const std::vector<std::uint8_t>& exe) {
  if (exe.size() < 12 || exe[0] != 'M' || exe[1] != 'Z') return std::nullopt;
  const auto word = [&](std::size_t at) { return static_cast<std::uint32_t>(exe[at] | (exe[at + 1] << 8)); };
  if (word(4) * 512 < word(8) * 16) return std::nullopt;
  return dos_load_bytes(word(4), word(8), word(10));
}

}  // namespace fileio
