// Reading the card's DMA channels and IRQs from the ULTRASND environment
// variable (port,dma1,dma2,irq1,irq2), through the PSP's environment block.
#pragma once

#include <cstdint>

namespace gus {

// Value of a field the variable does not give: the latch tables map it to
// code 0 (none), and as gus_dma1 it means "no latch settings".
inline constexpr std::uint8_t FIELD_ABSENT = 0xFF;

// Sets gus_dma1, gus_dma2, gus_irq1, gus_irq2 in `card` (FIELD_ABSENT when the
// variable or the field is missing).
void read_ultrasnd();

// The parse of one value (the text after "ULTRASND="), `length` bytes long.
// Positions at or past `length` are never read.
void parse_ultrasnd(const std::uint8_t* value, int length);

}  // namespace gus
