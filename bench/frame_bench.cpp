// Host-build timing of one whole frame in each timeline phase, and of each
// step of a blob-phase frame, on an emulated PC that takes the port writes
// and the copy to video memory.
#include <benchmark/benchmark.h>

#include "frame_phases.h"
#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/display.h"
#include "intro/frame_loop.h"
#include "intro/picture.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

namespace {

// One frame as the frame loop builds and shows it, without the retrace wait.
void whole_frame(benchmark::State& state, std::uint32_t tick) {
  pc::Machine machine;
  platform::host::MachineBinding binding(machine);
  player::tick_count = tick;
  for (auto _ : state) {
    intro::build_frame();
    intro::present_frame();
    benchmark::ClobberMemory();
  }
}

void frame_step(benchmark::State& state, void (*step)()) {
  pc::Machine machine;
  platform::host::MachineBinding binding(machine);
  player::tick_count = 0x8000;
  intro::build_frame();  // a complete frame under the step
  for (auto _ : state) {
    step();
    benchmark::ClobberMemory();
  }
}

void palette_at_full_brightness() { intro::load_palette(255); }

void register_benchmarks() {
  for (const bench::Phase& phase : bench::PHASES) {
    benchmark::RegisterBenchmark((std::string("frame/") + phase.name).c_str(), whole_frame, phase.tick);
  }
  const struct {
    const char* name;
    void (*step)();
  } steps[] = {{"decode_picture", intro::decode_picture}, {"load_palette", palette_at_full_brightness},
               {"draw_caption", intro::draw_caption},     {"draw_blobs", intro::draw_blobs},
               {"compose_blobs", intro::compose_blobs},   {"present_frame", intro::present_frame}};
  for (const auto& s : steps) benchmark::RegisterBenchmark((std::string("step/") + s.name).c_str(), frame_step, s.step);
}

}  // namespace

int main(int argc, char** argv) {
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
