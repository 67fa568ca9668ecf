// Finding the card: chip reset and a two-byte memory test at each candidate
// base, then the memory size in 256 KB banks.
#include "gus/access.h"
#include "gus/ultrasnd.h"

namespace gus {

namespace {
constexpr std::uint8_t PROBE_BYTE0 = 0xAA, PROBE_BYTE1 = 0xBB;
constexpr std::uint8_t BANK_BYTE0 = 0x11, BANK_BYTE1 = 0x22;

// Writes two bytes at `address`, reads both back (always both) and compares.
bool bytes_hold(std::uint32_t address, std::uint8_t first, std::uint8_t second) {
  access::poke(address, first);
  access::poke(address + 1, second);
  const std::uint8_t read0 = access::peek(address);
  const std::uint8_t read1 = access::peek(address + 1);
  return read0 == first && read1 == second;
}

bool card_answers_at(std::uint16_t base) {
  ports = ports_at(base);
  access::write8(REG_RESET, 0);
  gus_delay();
  access::write8(REG_RESET, RESET_RUN);
  return bytes_hold(0, PROBE_BYTE0, PROBE_BYTE1);
}
}  // namespace

void gus_detect() {
  card.gus_dram_banks = 0;
  card.gus_dma1 = card.gus_dma2 = card.gus_irq1 = card.gus_irq2 = FIELD_ABSENT;
  std::uint16_t base = FIRST_BASE_PORT;
  while (!card_answers_at(base)) {
    base = static_cast<std::uint16_t>(base + BASE_PORT_STEP);
    if (base > LAST_BASE_PORT) {
      card.gus_base_port = 0;
      ports = PortSet{};
      return;
    }
  }
  card.gus_base_port = base;
  read_ultrasnd();

  // Every bank is tested: a failing one does not end the count.
  std::uint8_t banks = 1;
  for (int bank = 1; bank < DRAM_MAX_BANKS; ++bank) {
    if (bytes_hold(bank * DRAM_BANK_BYTES, BANK_BYTE0, BANK_BYTE1)) ++banks;
  }
  card.gus_dram_banks = banks;
}

}  // namespace gus
