// The module loader: fills the player's records from a module body, uploads
// the samples to the card and copies the patterns that the order list uses.
#pragma once

#include <cstdint>

namespace player {

// body: the module body (after the 28-byte image prefix). pattern_area:
// receives each distinct pattern of the order list once, back to back.
// The card must have been detected and reset before.
void load_module(const std::uint8_t* body, std::uint8_t* pattern_area);

}  // namespace player
