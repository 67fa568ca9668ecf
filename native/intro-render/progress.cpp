/*
 * Reports a run's progress on stderr, thinned out by emulated ticks rather than by time. Each
 * update is dropped until the tick reaches a threshold, which then moves to the next multiple of
 * STEP. A terminal line is left open for rewriting, so end_line has to be called before other
 * output.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "intro/content.h"

namespace render {

Progress::Progress(bool video) : terminal_(::isatty(STDERR_FILENO) != 0), video_(video) {}

void Progress::update(const Status& s) {
  if (s.tick < next_tick_) return;
  // Rounds up to the next multiple of STEP: tick 1234h gives 1FFFh, then 2000h.
  next_tick_ = (s.tick | (STEP - 1)) + 1;
  const auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  std::string video;
  if (video_) video = ", " + std::to_string(s.video_frames) + " video pictures";
  if (!terminal_) {
    std::fprintf(stderr, "intro-render: tick %05Xh, %.2f s, %llu frames drawn, %llu written%s\n", s.tick, s.seconds,
                 n(s.shown), n(s.written), video.c_str());
    return;
  }
  constexpr int BAR = 24;
  // The run's own length: its content's end and fade-out.
  const intro::block::Settings& length = intro::content().settings;
  // Capped at 1 because a larger value would make the count of dots below negative.
  const double done =
      std::min(1.0, static_cast<double>(s.tick) / (static_cast<double>(length.end_tick) + length.fade_out_ticks));
  const int filled = static_cast<int>(done * BAR);
  std::fprintf(stderr, "\rintro-render: [%s%s] %3d%%  %6.2f s, %llu frames drawn, %llu written%s", 
               std::string(static_cast<std::size_t>(filled), '#').c_str(),
               std::string(static_cast<std::size_t>(BAR - filled), '.').c_str(), static_cast<int>(done * 100),
               s.seconds, n(s.shown), n(s.written), video.c_str());
  std::fflush(stderr);
  open_ = true;
}

void Progress::end_line() {
  if (open_) std::fputc('\n', stderr);
  open_ = false;
}

}  // namespace render
