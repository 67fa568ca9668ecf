// The line INTRO.EXE prints first, before it has read its content block: the
// runtime's banner, the first bytes of the runtime segment (the segment of
// the program's entry), CR LF and "$" for DOS's print call behind it. A
// release of one's own carries its own credit there, in the banner's place
// and within its length, so the program itself is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace contentblock {

// The characters the banner of `program` (an MZ executable) has room for.
// Throws std::runtime_error "NAME: reason" when it has no such banner.
std::size_t banner_columns(std::span<const std::uint8_t> program, const std::string& name);

// `program` with `text` (printable ASCII, at most banner_columns) as its
// banner; the slot's bytes behind the new "$" are cleared. Throws
// std::invalid_argument for a text that does not fit or is not printable.
std::vector<std::uint8_t> with_banner(std::span<const std::uint8_t> program, const std::string& text,
                                      const std::string& name);

}  // namespace contentblock
