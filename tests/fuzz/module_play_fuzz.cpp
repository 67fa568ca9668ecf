// Any bytes as a module image: the check before play refuses it, or the
// player starts on it and plays two seconds of machine time on the emulated
// PC (card at 240h with 1 MB), as intro-render --module and module-render do.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "gus/gus.h"
#include "module_file.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/module_format.h"
#include "player/player.h"

namespace {
constexpr pc::Clocks PLAY_CLOCKS = 2 * pc::INPUT_CLOCK_HZ;
}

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
  // The program finds its records zero-filled at its start.
  player::state = player::PlayerState{};
  player::tick_count = 0;
  gus::card = gus::CardState{};
  std::vector<std::uint8_t> scratch(image.size());
  std::vector<std::uint8_t> pattern_area(player::PATTERN_AREA_BYTES);
  pc::MachineConfig config;
  config.heap_kb = 0;
  pc::Machine machine(config);
  platform::host::MachineBinding binding(machine);
  player::player_start(image.data(), static_cast<std::uint32_t>(image.size()), scratch.data(), pattern_area.data());
  machine.advance(PLAY_CLOCKS);
  player::player_stop();
  return 0;
}
