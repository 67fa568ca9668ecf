// A release's running length in the program's clock, from our song (tempo
// 128 throughout, speed 4: 1,638.4 timer interrupts a second, 128 a row).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "running_length.h"
#include "song_length.h"
#include "tools/fileio/files.h"

namespace contentblock {
namespace {

using intro::block::LengthKind;

TEST(RunningLength, TicksFollowTheSongsOwnClock) {
  const auto module = fileio::read_file(std::string(KESTO_SOURCE_DIR) + "/assets/module.bin");
  const double song = s3m::song_seconds(module);
  constexpr double PER_SECOND = 128 * 12.8;
  const struct {
    LengthKind kind;
    double seconds;
    double end_seconds;  // where the fade-out starts, within a row
  } cases[] = {{LengthKind::song, 0, song}, {LengthKind::seconds, 10, 10}, {LengthKind::seconds, 100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    intro::block::Settings s = intro::block::OUR_SETTINGS;
    set_running_length(s, module, c.kind, c.seconds);
    EXPECT_EQ(s.length_kind, c.kind);
    EXPECT_NEAR(s.end_tick, c.end_seconds * PER_SECOND, 128);
    EXPECT_NEAR(s.fade_out_ticks, 3 * PER_SECOND, 1);
  }
  intro::block::Settings ours = intro::block::OUR_SETTINGS;
  set_running_length(ours, module, LengthKind::song);
  set_running_length(ours, module, LengthKind::intro);
  EXPECT_EQ(ours, intro::block::OUR_SETTINGS) << "the intro's own timeline is ours";
  for (const double bad : {0.0, -1.0, 600.5, std::nan("")}) {
    EXPECT_THROW(set_running_length(ours, module, LengthKind::seconds, bad), std::invalid_argument) << bad;
  }
}

TEST(RunningLength, RunningSecondsAreTheTimelineAndTheFadeOut) {
  const auto module = fileio::read_file(std::string(KESTO_SOURCE_DIR) + "/assets/module.bin");
  const double song = s3m::song_seconds(module);
  const struct {
    LengthKind kind;
    double seconds;
    double runs;
  } cases[] = {
      {LengthKind::intro, 0, 0xCA80 / (128 * 12.8)},  // our timeline: 31.6 s at tempo 128
      {LengthKind::song, 0, song + 3},
      {LengthKind::seconds, 10, 13},
      {LengthKind::seconds, 100, 103},  // past the song's end, at its last tempo
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    intro::block::Settings s = intro::block::OUR_SETTINGS;
    set_running_length(s, module, c.kind, c.seconds);
    EXPECT_NEAR(running_seconds(s, module), c.runs, 0.1);
  }
}

}  // namespace
}  // namespace contentblock
