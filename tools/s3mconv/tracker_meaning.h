// Rewrites S3M patterns, walking the song as it plays (B and C followed;
// a pattern played again in another state gives a replay), so that
// the player's own rules give what the tracker meant:
// - an instrument without a note sets the instrument's default volume at
//   once and names the sample of the channel's next note, without a restart
//   (the player would restart the current note): it becomes a volume value
//   now and the instrument number on the channel's next note;
// - E and F slide the tracker's period by 4 x p per tick, in units that
//   scale with the sample's C2Spd; the player steps its own period by p:
//   the step is rescaled (the nearest the player can do where it does not
//   fit below E0h); so are G's speed and H's and U's depth, by the rate
//   (a G speed that falls between two of ours varies from row to row, so
//   the glide keeps the tracker's pace), and the speed of H, U and R, which
//   moves twice as fast in the tracker;
// - D, E, F, K, L, Q and R with parameter 0 recall the tracker's one memory that
//   most effects of a channel share; the player remembers per effect: the
//   recalled value is written out where the two would differ.
// - O counts 256 bytes of the sample as the tracker stores it: on a sample
//   stored at k times its rate it is k times as large; the tracker starts
//   a channel's notes at the last O given until an instrument number starts
//   them from the beginning, where the player adds each O to the start the
//   ones before left: it is given the difference, and where an O goes back
//   on a note without an instrument, the instrument number again;
// - on a channel that has not played yet, a note without an instrument
//   starts at its instrument's default volume: the volumes given before it
//   do not count in the tracker (nor in the player, which keeps none).
// It also follows the player's period through E and F, so that the notes a
// slide reaches count in the tuning like the notes the song strikes.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

// An order entry that plays its pattern where the tracker's memories or
// instruments differ from the pattern's first play: the pattern as that
// play needs it (its other rows as first played).
struct Replay {
  std::size_t position = 0;  // in the order list
  Pattern pattern;
};

struct TrackerMeaning {
  std::vector<Pattern> patterns;                        // the module's, rewritten where first played
  std::vector<Replay> replays;
  std::array<unsigned, CHANNEL_SLOTS> slides_inexact{};  // E/F slides faster than the player's largest step
  // Per instrument: the notes nearest to where its E/F slides take the
  // period (note index octave x 12 + semitone), for the tuning checks.
  std::vector<std::bitset<96>> slide_notes;
  // Per instrument: the largest O (in the tracker's units) given while it
  // sounds; 0 where none.
  std::vector<std::uint8_t> largest_offset;
};

// `played`: module channel slots that play; `instrument_count`: instruments
// the image carries (higher numbers are left for the pattern checks);
// `factors`: the multiple of its rate each instrument is stored at (none
// given: 1), by which O is scaled.
TrackerMeaning carry_tracker_meaning(const Module& module, const std::vector<int>& orders,
                                     const std::array<bool, CHANNEL_SLOTS>& played, unsigned instrument_count,
                                     std::span<const unsigned> factors, WarningTally& tally);

}  // namespace s3m
