// One run of the program, from its entry to its exit, on an emulated PC built
// from the shared options: the core every front end (headless renderer, video
// file, native window, web page) builds on. It hands the front end each
// refresh's frame and, on request, the card's samples produced so far.
//
// Frames. The program copies a finished frame to video memory at the start of
// a retrace; the picture shown from retrace k to retrace k + 1 is what video
// memory holds when k + 1 starts. So on_frame gets frame k at the start of
// retrace k + 1, and the last one when the program exits: one frame per
// retrace of the run. A frame shown across two retraces comes twice. Its
// colours are the DAC's as the frame was copied: the program writes the next
// frame's palette while this one is still on screen.
//
// The callbacks run inside the program: in the middle of one of its port
// accesses (on_frame; the last one after the exit) or of its copy to video
// memory (on_present). There they may
//   - block: the program and the emulated time stand still until they return
//     (a window's emulation thread waits there for the audio clock);
//   - yield, e.g. suspend the whole call stack under Emscripten's Asyncify
//     and resume it later: no state of the run lives outside that stack and
//     this object;
//   - end the run at once by throwing StopRun, which run() catches and
//     reports as Result::stopped. The machine is then left mid-program: read
//     it (console, audio), but do not run it again.
// Any other exception leaves run() as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "frame.h"
#include "command_line.h"
#include "pc/machine.h"

namespace core {

// Thrown by a callback to end the run at once.
struct StopRun {};

class ProgramRun {
 public:
  // Reads and checks --content and --module and builds the machine; throws
  // std::runtime_error naming what is wrong.
  explicit ProgramRun(const MachineOptions& options);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  pc::Machine& machine() { return *machine_; }

  // Every refresh's frame, in order (see above).
  std::function<void(const Frame&)> on_frame;
  // Each copy of a finished frame to video memory: frame.retrace is the one
  // last started, frame.time the time of the copy.
  std::function<void(const Frame&)> on_present;

  struct Result {
    bool stopped;   // ended by StopRun
    int exit_code;  // the program's, when it exited
  };
  // Runs the program once.
  Result run();

  // The card's interleaved stereo 16-bit samples at 44.1 kHz rendered since
  // the previous call, up to the current emulated time. Valid until the next
  // call into the machine; the machine keeps no more than that.
  std::span<const std::int16_t> take_audio();

  std::uint64_t frames_presented() const { return presented_; }

 private:
  void retrace(const pc::Retrace& retrace);
  void present();
  Frame shown(std::uint64_t retrace, pc::Clocks time) const;

  std::vector<std::uint8_t> module_;
  std::unique_ptr<struct GivenContent> content_;  // --content's pieces, given to the program while it runs
  std::unique_ptr<pc::Machine> machine_;
  pc::Palette palette_;               // the DAC as the frame on screen was copied
  std::uint32_t frame_tick_ = 0;      // tick_count at the start of the frame being built
  std::uint32_t screen_tick_ = 0;     // ... of the frame on screen
  std::uint64_t presented_ = 0;
};

}  // namespace core
