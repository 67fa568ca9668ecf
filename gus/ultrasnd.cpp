// ULTRASND=ppp,d,d,i,i: the port digits are skipped (the card is found by
// probing); DMA channels are one digit each, IRQs one or two digits.
#include "gus/ultrasnd.h"

#include "gus/gus.h"
#include "platform/platform.h"

namespace gus {

namespace {
constexpr char NAME[] = "ULTRASND=";
constexpr int NAME_LENGTH = 9;
constexpr std::uint8_t DOS_GET_PSP = 0x62;
constexpr std::uint32_t PSP_ENVIRONMENT_SEGMENT = 0x2C;
constexpr std::uint32_t ENVIRONMENT_LIMIT = 0x8000;  // DOS environments hold at most 32 KB
constexpr int VALUE_BYTES = 16;  // the parse looks no further than position 12

std::uint8_t digit(std::uint8_t c) { return static_cast<std::uint8_t>(c - '0'); }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
std::uint8_t two_digits(std::uint8_t tens, std::uint8_t ones) {
  return static_cast<std::uint8_t>(10 * digit(tens) + digit(ones));
}
}  // namespace

void parse_ultrasnd(const std::uint8_t* s, int length) {
  // A field that starts at or past the end of the value is absent; the end
  // acts as the comma that would close a one-digit first IRQ.
  if (length < 4 || s[3] != ',') return;
  if (length <= 4) return;
  card.gus_dma1 = digit(s[4]);
  if (length <= 6) return;
  card.gus_dma2 = digit(s[6]);
  const int p = 8;
  if (length <= p) return;
  int q;
  if (length <= p + 1 || s[p + 1] == ',') {
    card.gus_irq1 = digit(s[p]);
    q = p + 2;
  } else {
    card.gus_irq1 = two_digits(s[p], s[p + 1]);
    q = p + 3;
  }
  if (length <= q) return;
  card.gus_irq2 = (length > q + 1 && is_digit(s[q + 1])) ? two_digits(s[q], s[q + 1]) : digit(s[q]);
}

void read_ultrasnd() {
  card.gus_dma1 = card.gus_dma2 = card.gus_irq1 = card.gus_irq2 = FIELD_ABSENT;

  platform::Registers regs;
  regs.eax = std::uint32_t{DOS_GET_PSP} << 8;
  platform::int21(regs);
  const std::uint32_t psp = (regs.ebx & 0xFFFF) * 16;
  const std::uint32_t environment = std::uint32_t{platform::flat_read16(psp + PSP_ENVIRONMENT_SEGMENT)} * 16;
  if (environment == 0) return;  // a process without an environment block
  auto at = [environment](std::uint32_t offset) { return platform::flat_read8(environment + offset); };

  std::uint32_t offset = 0;
  while (offset < ENVIRONMENT_LIMIT && at(offset) != 0) {
    // Compare up to the first difference; a shorter string differs at its zero.
    int matched = 0;
    while (matched < NAME_LENGTH && at(offset + matched) == static_cast<std::uint8_t>(NAME[matched])) ++matched;
    if (matched == NAME_LENGTH) {
      std::uint8_t value[VALUE_BYTES];
      int length = 0;
      std::uint32_t from = offset + NAME_LENGTH;
      while (length < VALUE_BYTES) {
        const std::uint8_t c = at(from + length);
        if (c == 0) break;
        value[length++] = c;
      }
      parse_ultrasnd(value, length);
      return;
    }
    std::uint32_t end = offset + matched;
    while (end < ENVIRONMENT_LIMIT && at(end) != 0) ++end;
    offset = end + 1;
  }
}

}  // namespace gus
