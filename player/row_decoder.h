// The row decoder: moves the play position on by one row and applies the
// row's packed entries to the channel records.
#pragma once

#include <cstdint>

#include "player/module_format.h"

namespace player {

// Effect numbers the decoder treats specially (1 = A .. 22 = V).
inline constexpr std::uint8_t EFFECT_TONE_PORTAMENTO = 7;         // G
inline constexpr std::uint8_t EFFECT_VIBRATO = 8;                 // H
inline constexpr std::uint8_t EFFECT_VIBRATO_VOLSLIDE = 11;       // K
inline constexpr std::uint8_t EFFECT_PORTAMENTO_VOLSLIDE = 12;    // L

// One entry per effect number: upper case = parameter 0 recalls the last one.
inline constexpr char LETTER_TABLE[] = "_abcDEFGHIJKL__O_QRstUv";

// The OrderTable entry after `entry` that holds a pattern: skip markers are
// passed over, and the end marker (or the end of the filled entries) goes on
// from entry 0. NO_ORDER_ENTRY when one pass over the list finds none.
inline constexpr int NO_ORDER_ENTRY = -1;
int next_order_entry(int entry);

void decode_row();

}  // namespace player
