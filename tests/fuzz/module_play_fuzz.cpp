// Any bytes as a module image: the check before play refuses it, or the
// player starts on it and plays two seconds of machine time on the emulated
// PC (card at 240h with 1 MB), as intro-render --module and module-render do.
#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

#include "gus/gus.h"
#include "module_file.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/module_format.h"
#include "player/player.h"
#include "tests/unit/program_globals.h"

namespace {

constexpr pc::Clocks PLAY_CLOCKS = 2 * pc::INPUT_CLOCK_HZ;

// What the loader copies into the pattern area: each distinct pattern of the
// order list once. A pattern area of exactly that size lets AddressSanitizer
// see any read past the copies.
std::size_t pattern_bytes(const std::vector<std::uint8_t>& image) {
  const std::uint8_t* body = image.data() + player::MODULE_PREFIX_BYTES;
  const std::uint8_t* list = body + player::body::INSTRUMENTS + player::instrument::RECORD_BYTES * body[player::body::INSTRUMENT_COUNT];
  std::set<std::uint32_t> seen;
  std::size_t bytes = 0;
  for (int i = 0; i < body[player::body::ORDER_COUNT]; ++i) {
    const std::uint32_t entry = player::read_u32(list + 4 * i);
    if (entry == player::ORDER_SKIP || entry == player::ORDER_END || !seen.insert(entry).second) continue;
    bytes += player::read_u16(body + entry);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  // body_length made to fit, so that mutations reach past the prefix check.
  if (image.size() >= player::MODULE_PREFIX_BYTES) {
    const std::size_t body = image.size() - player::MODULE_PREFIX_BYTES;
    for (int i = 0; i < 4; ++i) image[player::prefix::BODY_LENGTH + i] = static_cast<std::uint8_t>(body >> (8 * i));
  }
  try {
    core::check_module_image(image, "fuzz.bin");
  } catch (const std::runtime_error&) {
    return 0;
  }
  reset_program_globals();
  std::vector<std::uint8_t> scratch(image.size());
  std::vector<std::uint8_t> pattern_area(pattern_bytes(image));
  pc::MachineConfig config;
  config.heap_kb = 0;
  pc::Machine machine(config);
  platform::host::MachineBinding binding(machine);
  player::player_start(image.data(), static_cast<std::uint32_t>(image.size()), scratch.data(), pattern_area.data());
  machine.advance(PLAY_CLOCKS);
  player::player_stop();
  return 0;
}
