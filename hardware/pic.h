// The two cascaded 8259A interrupt controllers of the PC: master at 20h/21h,
// slave at A0h/A1h on master line 2. Shared by the program and the emulated
// controllers (pc/pic.*).
//
//   command port (20h, A0h), written:
//     ICW1  bit 4 set:        | 0 0 0 1 | LTIM | ADI | SNGL | IC4 |
//     OCW2  bits 4-3 = 00:    | R | SL | EOI | 0 0 | level (2-0) |
//     OCW3  bits 4-3 = 01:    | 0 | ESMM SMM | 0 1 | P | RR | RIS |
//   command port, read: IRR or ISR, as the last OCW3 chose
//   data port (21h, A1h): ICW2 vector base (bits 7-3), ICW3 cascade, ICW4 mode
//                         during initialisation; afterwards OCW1, the mask
#pragma once

#include <cstdint>

namespace hardware {

inline constexpr std::uint16_t PORT_PIC1_CMD = 0x20;
inline constexpr std::uint16_t PORT_PIC1_DATA = 0x21;
inline constexpr std::uint16_t PORT_PIC2_CMD = 0xA0;
inline constexpr std::uint16_t PORT_PIC2_DATA = 0xA1;
inline constexpr int PIC_CASCADE_LINE = 2;  // the slave's output on the master
inline constexpr int PIC_LINES = 8;

// ICW1
inline constexpr std::uint8_t ICW1_ICW4 = 0x01;    // an ICW4 follows
inline constexpr std::uint8_t ICW1_SINGLE = 0x02;  // no ICW3: one controller alone
inline constexpr std::uint8_t ICW1_INIT = 0x10;
// ICW2
inline constexpr std::uint8_t ICW2_VECTOR_MASK = 0xF8;

// OCW2: OCW2_EOI alone is the non-specific end of interrupt (20h).
inline constexpr std::uint8_t OCW2_EOI = 0x20;
inline constexpr std::uint8_t OCW2_SPECIFIC = 0x40;  // the level in bits 2-0
inline constexpr std::uint8_t OCW2_LEVEL_MASK = 0x07;

// OCW3
inline constexpr std::uint8_t OCW3_READ_ISR = 0x01;       // with OCW3_READ_REGISTER: ISR, else IRR
inline constexpr std::uint8_t OCW3_READ_REGISTER = 0x02;
inline constexpr std::uint8_t OCW3_SELECT = 0x08;

}  // namespace hardware
