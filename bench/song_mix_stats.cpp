// Plays a module image on the emulated PC for N seconds of machine time, as
// module-render does but without writing the mix, and prints what the card
// mixed: its rate, its frames and the frames in which a voice sounded.
// Under callgrind with --toggle-collect='*GusCard::mix_voice*' the
// instructions counted are the voice mix's own.
//
//   song_mix_stats MODULE.bin SECONDS
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "module_file.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/player.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: song_mix_stats MODULE.bin SECONDS\n", stderr);
    return 2;
  }
  try {
    const unsigned seconds = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    const std::vector<std::uint8_t> image = core::read_module_image(argv[1]);
    std::vector<std::uint8_t> scratch(image.size()), pattern_area(player::PATTERN_AREA_BYTES);
    pc::MachineConfig config;
    config.heap_kb = 0;
    auto machine = std::make_unique<pc::Machine>(config);
    platform::host::MachineBinding binding(*machine);
    player::player_start(image.data(), static_cast<std::uint32_t>(image.size()), scratch.data(), pattern_area.data());
    machine->take_audio();
    const pc::GusCard& card = *machine->gus();
    const std::uint64_t card_start = card.card_frames(), sounding_start = card.sounding_frames();
    const pc::Clocks start = machine->now();
    for (unsigned second = 1; second <= seconds; ++second) {
      const pc::Clocks until = start + pc::Clocks{second} * pc::INPUT_CLOCK_HZ;
      if (machine->now() < until) machine->advance(until - machine->now());
      machine->take_audio();
    }
    std::printf("card_rate_hz %u\nactive_voices %d\ncard_frames %llu\nsounding_voice_frames %llu\n",
                card.card_rate_hz(), card.active_voices(),
                static_cast<unsigned long long>(card.card_frames() - card_start),
                static_cast<unsigned long long>(card.sounding_frames() - sounding_start));
    player::player_stop();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "song_mix_stats: %s\n", e.what());
    return 1;
  }
}
