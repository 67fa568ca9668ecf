#include "tracker_meaning.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "card_memory.h"
#include "player/module_format.h"
#include "player/tables.h"

namespace s3m {
namespace {

constexpr std::uint8_t CMD_A = 1, CMD_B = 2, CMD_C = 3, CMD_D = 4, CMD_E = 5, CMD_F = 6, CMD_G = 7, CMD_H = 8,
                       CMD_I = 9, CMD_J = 10, CMD_K = 11, CMD_L = 12, CMD_O = 15, CMD_Q = 17, CMD_R = 18, CMD_S = 19, CMD_U = 21;
constexpr unsigned CUT = 0x100;              // the player's channel holds the note cut's silent slot
constexpr unsigned MAX_NORMAL_SLIDE = 0xDF;  // E/F parameters from E0h on are the fine forms
constexpr double SLIDE_TOLERANCE = 0.01;

bool writes_shared_memory(unsigned cmd) {
  switch (cmd) {
    case CMD_D: case CMD_E: case CMD_F: case CMD_H: case CMD_I: case CMD_J: case CMD_K: case CMD_L:
    case CMD_Q: case CMD_R: case CMD_S: case CMD_U:
      return true;
    default:
      return false;
  }
}

bool changes_volume(const Cell& cell) {
  if (!cell.has_effect) return false;
  switch (cell.command) {
    case CMD_D: case CMD_I: case CMD_K: case CMD_L: case CMD_Q: case CMD_R:
      return true;
    case CMD_S:
      return cell.info >> 4 == 0xC;
    default:
      return false;
  }
}

bool plays_note(std::uint8_t note) {
  return note != NOTE_NONE && note != NOTE_CUT && (note >> 4) <= 7 && (note & 0xF) <= 11;
}

struct ChannelTrack {
  unsigned tracker_instrument = 0;  // the last instrument the channel named, with or without a note
  unsigned player_instrument = 0;   // the sample the player's channel holds (or CUT)
  unsigned sounding = 0;            // instrument of the tracker's playing note: its C2Spd scales slides
  int volume = -1;                  // the tracker's channel volume, -1 where a slide left it unknown
  std::uint8_t shared = 0;          // the tracker's parameter memory
  // The player's memories for what recalls the shared one in the tracker.
  std::uint8_t player_d = 0, player_e = 0, player_f = 0, player_kl = 0, player_q = 0, player_r = 0;
  std::array<std::uint8_t, 3> tracker_own{}, player_own{};  // G, H, U: a memory each in both players
  double glide_owed = 0;  // G: the tracker's glide (per tick) not yet given by our whole speeds
  double slide_owed = 0;  // E/F: the tracker's slide (period units) not yet given by whole steps
  unsigned slide_way = 0;  // E or F: which of them slid last
  std::uint32_t period = 0;  // the player's period after E/F, from the last note; 0 before one
  bool started = false;      // a note has played on the channel
  std::uint8_t tracker_o = 0;  // O's memory in the tracker
  unsigned player_offset = 0;  // where the player's O's have moved its start since the last instrument number
};

// The note whose period lies nearest to `period` (by pitch).
unsigned nearest_note(std::uint32_t period) {
  unsigned best = 0;
  double distance = 1e9;
  for (unsigned n = 0; n < player::NOTE_COUNT; ++n) {
    const double d = std::fabs(std::log(static_cast<double>(card::period(n)) / period));
    if (d < distance) {
      distance = d;
      best = n;
    }
  }
  return best;
}

class Walker {
 public:
  Walker(const Module& m, unsigned count, std::span<const unsigned> factors, unsigned& speed, WarningTally& tally,
         TrackerMeaning& out)
      : m_(m), count_(count), factors_(factors), speed_(speed), tally_(tally), out_(out) {}

  // Ticks per row, as A sets it: the row's A acts before its effects do.
  void row_speed(const Row& row) {
    for (const Cell& c : row) {
      if (c.has_effect && c.command == CMD_A && c.info != 0) speed_ = c.info;
    }
  }

  void cell(Cell& cell, ChannelTrack& ch, unsigned slot, const Place& where) {
    if (cell.has_note && !(cell.has_effect && cell.command == CMD_G)) ch.glide_owed = ch.slide_owed = 0;
    if (cell.has_note) note(cell, ch, where);
    if (cell.has_volume) ch.volume = std::min<int>(cell.volume, player::MAX_VOLUME);
    if (cell.has_effect) effect(cell, ch, slot, where);
    if (changes_volume(cell)) ch.volume = -1;
  }

 private:
  bool known(unsigned instrument) const { return instrument >= 1 && instrument <= count_; }
  // The place with the instrument a case is about.
  Place at(const Place& where, unsigned instrument) const {
    Place out = where;
    if (known(instrument)) out.instrument = static_cast<int>(instrument);
    return out;
  }
  int default_volume(unsigned instrument) const {
    return std::min<int>(m_.instruments[instrument - 1].volume, player::MAX_VOLUME);
  }

  void note(Cell& cell, ChannelTrack& ch, const Place& where) {
    const bool porta = cell.has_effect && (cell.command == CMD_G || cell.command == CMD_L);
    if (cell.note == NOTE_NONE) {
      if (!known(cell.instrument)) return;  // none, or refused by the pattern checks
      ch.tracker_instrument = cell.instrument;
      if (!cell.has_volume) {
        cell.has_volume = true;
        cell.volume = static_cast<std::uint8_t>(default_volume(cell.instrument));
      }
      cell.has_note = false;
      tally_.add("instrument without note: its volume at once, its sample from the channel's next note", where);
      return;
    }
    if (cell.note == NOTE_CUT) {
      ch.player_instrument = CUT;
      ch.volume = 0;
      ch.player_offset = 0;  // the cut's own instrument slot set the start
      return;
    }
    if (!plays_note(cell.note)) return;
    ch.period = card::period((cell.note >> 4) * 12u + (cell.note & 0xF));  // a glide's: where it goes
    if (known(cell.instrument)) {
      ch.tracker_instrument = ch.player_instrument = cell.instrument;
      ch.volume = default_volume(cell.instrument);
      ch.started = true;
      ch.player_offset = 0;
      if (!porta) ch.sounding = cell.instrument;
      return;
    }
    if (cell.instrument != 0 || porta || ch.tracker_instrument == 0) return;
    ch.sounding = ch.tracker_instrument;
    if (!ch.started) ch.volume = default_volume(ch.tracker_instrument);
    ch.started = true;
    // An O that sets a start before where the player's O's have moved it:
    // only an instrument number takes the player back to the beginning.
    const bool back = cell.has_effect && cell.command == CMD_O && offset_wanted(cell, ch) < ch.player_offset;
    if (ch.player_instrument == ch.tracker_instrument && !back) return;
    const int volume = cell.has_volume ? std::min<int>(cell.volume, player::MAX_VOLUME) : ch.volume;
    if (ch.player_instrument == CUT && volume == 0) return;  // silent in both
    cell.instrument = static_cast<std::uint8_t>(ch.tracker_instrument);
    ch.player_instrument = ch.tracker_instrument;
    ch.player_offset = 0;
    if (volume < 0) {
      tally_.add("note after an instrument change or note cut, at a volume a slide has moved: "
                 "played at the instrument's default volume",
                 at(where, ch.tracker_instrument),
                 {"a note without an instrument number after an instrument change or a note cut plays at the "
                  "instrument's default volume, not at the volume a slide left",
                  "Give the note its volume in the volume column."});
    } else if (!cell.has_volume && volume != default_volume(ch.tracker_instrument)) {
      cell.has_volume = true;
      cell.volume = static_cast<std::uint8_t>(volume);
    }
  }

  // Tracker periods scale with the sounding sample's C2Spd, ours do not.
  double rate_scale(const ChannelTrack& ch) const {
    if (!known(ch.sounding) || m_.instruments[ch.sounding - 1].c2spd == 0) return 1;
    return m_.instruments[ch.sounding - 1].c2spd / m_.period_c2spd;
  }

  // The tracker's E/F parameter v as the player's, for the sounding sample.
  // Where no whole step of ours is the tracker's, the step varies from row
  // to row so that the slide keeps the tracker's pace (within a row it is
  // off by less than a step a tick; a row due less than that pauses, as
  // EE0); only a slide beyond the player's largest step is slower, and
  // counted.
  std::uint8_t slide(std::uint8_t v, unsigned cmd, ChannelTrack& ch, unsigned slot, const Place& where) {
    constexpr std::uint8_t PAUSE = 0xE0;  // extra fine by 0: no movement in either player
    const double scale = rate_scale(ch);
    if (ch.slide_way != cmd) ch.slide_owed = 0;  // the other way now: what was owed is moot
    ch.slide_way = cmd;
    const unsigned y = v & 0xF;
    double want;  // period units this row: over its moving ticks for the normal form, once for the fine forms
    std::uint8_t out = PAUSE;
    double got = 0;
    bool clamped = false;
    if (v >= 0xE0) {
      if (y == 0) return v;  // no movement either way
      want = (v >= 0xF0 ? 4 * y : y) * scale + ch.slide_owed;
      // Fine (4 x y once) or extra fine (y once), whichever comes nearer;
      // on a tie the tracker's own form.
      const long fine = std::lround(want / 4), extra = std::lround(want);
      clamped = fine > 15;
      if (extra >= 1) {
        const int f = static_cast<int>(std::clamp(fine, 1L, 15L)), e = static_cast<int>(std::min(extra, 15L));
        const double fine_error = std::fabs(4.0 * f - want), extra_error = std::fabs(e - want);
        const bool take_fine = fine_error < extra_error || (fine_error == extra_error && v >= 0xF0);
        out = static_cast<std::uint8_t>(take_fine ? 0xF0 | f : 0xE0 | e);
        got = take_fine ? 4.0 * f : e;
      }
    } else {
      const double ticks = speed_ > 1 ? speed_ - 1 : 0;
      if (ticks == 0) return v;  // a row of one tick: neither player slides
      want = 4 * v * scale * ticks + ch.slide_owed;
      const long step = std::lround(want / ticks);
      clamped = step > static_cast<long>(MAX_NORMAL_SLIDE);
      if (step >= 1) {
        out = static_cast<std::uint8_t>(std::min<long>(step, MAX_NORMAL_SLIDE));
        got = out * ticks;
      }
    }
    ch.slide_owed = clamped ? 0 : want - got;
    follow_slide(ch, cmd == CMD_E ? got : -got);
    if (clamped) {
      ++out_.slides_inexact[slot];
      tally_.add("E/F slides faster than the player's largest step: at its largest", at(where, ch.sounding),
                 {"a pitch slide (E/F) is slower than in the tracker, as fast as the player slides at this "
                  "sample's rate",
                  "Slide with a smaller value over more rows, or reach the note with G."});
    }
    return out;
  }

  // The player's period moved by `change` (up is lower in pitch), and the
  // note nearest to it counted for the sounding instrument.
  void follow_slide(ChannelTrack& ch, double change) {
    if (ch.period == 0 || !known(ch.sounding)) return;
    const double moved = std::clamp(static_cast<double>(ch.period) + change, double(player::PERIOD_MIN),
                                    double(player::PERIOD_MAX));
    ch.period = static_cast<std::uint32_t>(std::lround(moved));
    out_.slide_notes[ch.sounding - 1].set(nearest_note(ch.period));
  }

  // Vibrato and tremolo speed x: the tracker's position moves twice our step
  // per tick, and not on a row's first tick. The MOD and XM meaning's player
  // does both itself.
  long oscillation_rate(std::uint8_t v) const {
    if (m_.effect_meaning != EffectMeaning::s3m) return v >> 4;
    return std::lround(2.0 * (v >> 4) * (speed_ - 1) / speed_);
  }
  std::uint8_t oscillation(std::uint8_t v) const {
    return static_cast<std::uint8_t>(std::min(oscillation_rate(v), 15L) << 4 | (v & 0xF));
  }

  // G (speed) and H, U (depth, the low digit) step the period too; each has
  // a memory of its own in both players, but ours holds the rescaled value.
  void rescale_own(Cell& cell, ChannelTrack& ch, std::size_t which, const Place& where) {
    std::uint8_t& tracker = ch.tracker_own[which];
    std::uint8_t& player = ch.player_own[which];
    const std::uint8_t v = cell.info != 0 ? cell.info : tracker;
    if (cell.info != 0) tracker = cell.info;
    if (v == 0) return;
    const double scale = rate_scale(ch);
    std::uint8_t want;
    bool clamped;
    if (which == 0) {
      const double exact = v * scale;
      long speed = std::lround(exact);
      if (speed_ > 1 && exact < 0xFF && std::fabs(static_cast<double>(speed) - exact) > SLIDE_TOLERANCE * exact) {
        // No whole speed of ours is the tracker's: the speed varies from row
        // to row so that the glide keeps the tracker's pace (a row whose due
        // is below one step pauses, unless its note names the glide's target).
        ch.glide_owed += exact;
        speed = std::lround(ch.glide_owed);
        if (speed == 0 && !cell.has_note) {
          cell.has_effect = false;
          return;
        }
        speed = std::max(speed, 1L);
        ch.glide_owed -= static_cast<double>(speed);
      }
      clamped = speed > 0xFF;
      want = static_cast<std::uint8_t>(std::clamp(speed, 1L, 0xFFL));
    } else {
      const unsigned y = v & 0xF;
      const long depth = std::lround(y * scale);
      clamped = depth > 15 || oscillation_rate(v) > 15;
      want = static_cast<std::uint8_t>((oscillation(v) & 0xF0) | (y == 0 ? 0 : std::clamp(depth, 1L, 15L)));
    }
    if (clamped) {
      tally_.add("G, H or U beyond what the player can step at the sample's rate: at its largest",
                 at(where, ch.sounding),
                 {"a glide or vibrato (G, H or U) is smaller or slower than in the tracker at this sample's rate",
                  "Use a smaller value, or the sample at a lower C2Spd."});
    }
    if (want == 0) {
      cell.has_effect = false;  // a vibrato that never moves (speed 1, no depth); 0 would recall
      return;
    }
    if (cell.info == 0 && player == want) return;  // the player recalls the same
    cell.info = want;
    player = want;
  }

  unsigned factor(unsigned instrument) const {
    return known(instrument) && instrument <= factors_.size() ? factors_[instrument - 1] : 1;
  }

  // The tracker's start for O (O00 recalls O's own memory), in 256 bytes
  // of the sample as stored: k times as many at k times its rate.
  unsigned offset_wanted(const Cell& cell, const ChannelTrack& ch) const {
    return (cell.info != 0 ? cell.info : ch.tracker_o) * factor(ch.sounding);
  }

  // The tracker starts the channel's notes at the last O given (with or
  // without a note) until an instrument number starts them from the
  // beginning again; the player adds each O to where the last ones left
  // its start: it is given what is left to add.
  void sample_offset(Cell& cell, ChannelTrack& ch, const Place& where) {
    unsigned want = offset_wanted(cell, ch);
    const std::uint8_t given = cell.info != 0 ? cell.info : ch.tracker_o;
    if (cell.info != 0) ch.tracker_o = cell.info;
    if (given == 0) return;  // nothing remembered: the start in both
    if (known(ch.sounding)) {
      std::uint8_t& largest = out_.largest_offset[ch.sounding - 1];
      largest = std::max(largest, given);
    }
    if (want > 0xFF) {
      tally_.add("O past 64 KB of the sample as stored at a multiple of its rate: at its largest",
                 at(where, ch.sounding),
                 {"a sample offset (O) starts the note earlier in the sample than the tracker does", "Use a smaller O."});
      want = 0xFF;
    }
    if (want < ch.player_offset) {
      tally_.add("O before the start an earlier O set, on a row without a note: the earlier start kept",
                 at(where, ch.sounding),
                 {"an O on a row without a note does not take the start back: the channel's next notes start later "
                  "in the sample than in the tracker",
                  "Put the O on the row of the note it is for."});
      cell.has_effect = false;
      return;
    }
    const unsigned add = want - ch.player_offset;
    ch.player_offset = want;
    if (add == 0) {
      cell.has_effect = false;  // there already; O00 would recall
      return;
    }
    cell.info = static_cast<std::uint8_t>(add);
  }

  void effect(Cell& cell, ChannelTrack& ch, unsigned slot, const Place& where) {
    const unsigned cmd = cell.command;
    if (cmd == CMD_O) {
      sample_offset(cell, ch, where);
      return;
    }
    const std::uint8_t given = cell.info;
    if (cmd == CMD_G) rescale_own(cell, ch, 0, where);
    if (cmd == CMD_H) rescale_own(cell, ch, 1, where);
    if (cmd == CMD_U) rescale_own(cell, ch, 2, where);
    const std::uint8_t v = given != 0 ? given : ch.shared;
    if (given != 0 && writes_shared_memory(cmd)) ch.shared = given;
    std::uint8_t* memory = nullptr;
    std::uint8_t want = v;
    switch (cmd) {
      case CMD_D: memory = &ch.player_d; break;
      case CMD_E: memory = &ch.player_e; break;
      case CMD_F: memory = &ch.player_f; break;
      case CMD_K: case CMD_L: memory = &ch.player_kl; break;
      case CMD_Q: memory = &ch.player_q; break;
      case CMD_R: memory = &ch.player_r; break;
      default: return;
    }
    // Nothing remembered yet: both do nothing (the player's memories only
    // ever hold what a parameter gave, which the tracker's memory took too).
    if (v == 0) return;
    if (cmd == CMD_E || cmd == CMD_F) want = slide(v, cmd, ch, slot, where);
    if (cmd == CMD_R) {
      want = oscillation(v);
      if (oscillation_rate(v) > 15) {
        tally_.add("R faster than the player's tremolo goes: at its fastest", where,
                   {"a tremolo (R) is slower than in the tracker", "Use a lower R speed, or a lower song speed."});
      }
      if (want == 0) {
        cell.has_effect = false;  // a tremolo that never moves (speed 1, no depth); 0 would recall
        return;
      }
    }
    if (given == 0 && *memory == want) return;  // the player recalls the same
    cell.info = want;
    *memory = want;
  }

  const Module& m_;
  unsigned count_;
  std::span<const unsigned> factors_;
  unsigned& speed_;  // goes on from pattern to pattern
  WarningTally& tally_;
  TrackerMeaning& out_;
};

}  // namespace

TrackerMeaning carry_tracker_meaning(const Module& m, const std::vector<int>& orders,
                                     const std::array<bool, CHANNEL_SLOTS>& played, unsigned instrument_count,
                                     std::span<const unsigned> factors, WarningTally& tally) {
  TrackerMeaning out;
  out.patterns.assign(m.patterns.begin(), m.patterns.end());
  out.slide_notes.resize(instrument_count);
  out.largest_offset.resize(instrument_count);
  std::vector<std::array<bool, ROWS_PER_PATTERN>> row_done(m.patterns.size(), std::array<bool, ROWS_PER_PATTERN>{});
  std::array<ChannelTrack, CHANNEL_SLOTS> channels{};
  unsigned speed = m.initial_speed != 0 && m.initial_speed != 255 ? m.initial_speed : 6;
  WarningTally repeat_tally;  // a row played again repeats its warnings: not counted twice
  TrackerMeaning scratch;
  scratch.slide_notes.resize(instrument_count);
  scratch.largest_offset.resize(instrument_count);
  // The song as it plays: B goes on at its entry, C at its row of the next
  // entry (rows after it are never played), and the walk ends at the end
  // marker or where the song comes back to where it has been.
  std::set<std::pair<std::size_t, unsigned>> entered;
  std::size_t position = 0;
  unsigned start_row = 0;
  while (entered.insert({position, start_row}).second) {
    if (position >= orders.size()) {
      position = 0;  // the player goes on at entry 0
      continue;
    }
    const int o = orders[position];
    if (o == ORDER_END) break;
    if (o == ORDER_SKIP) {
      ++position;
      start_row = 0;
      continue;
    }
    const auto index = static_cast<std::size_t>(o);
    std::size_t next_position = position + 1;
    unsigned next_row = 0;
    bool differs = false;
    std::array<bool, ROWS_PER_PATTERN> walked{};
    Pattern visit = m.patterns[index];
    for (unsigned r = start_row; r < ROWS_PER_PATTERN; ++r) {
      const bool first = !row_done[index][r];
      Walker walker(m, instrument_count, factors, speed, first ? tally : repeat_tally, first ? out : scratch);
      Row row = m.patterns[index].rows[r];
      walker.row_speed(row);
      bool flow = false;  // the player takes the row's first B or C, by channel
      for (unsigned c = 0; c < CHANNEL_SLOTS; ++c) {
        Cell& cell = row[c];
        if (!played[c] || cell.empty()) continue;
        walker.cell(cell, channels[c], c,
                    Place{.order = static_cast<int>(position), .pattern = static_cast<int>(index),
                          .row = static_cast<int>(r), .channel = static_cast<int>(c + 1)});
        if (flow || !cell.has_effect) continue;
        if (cell.command == CMD_B) {
          flow = true;
          next_position = cell.info;  // past the list: entry 0, where the walk has been
        } else if (cell.command == CMD_C) {
          flow = true;
          next_row = (cell.info >> 4) * 10u + (cell.info & 0xF);  // two decimal digits
          if (next_row >= ROWS_PER_PATTERN) next_row = 0;
        }
      }
      if (first) {
        out.patterns[index].rows[r] = row;
        row_done[index][r] = true;
      } else if (row != out.patterns[index].rows[r]) {
        differs = true;
      }
      visit.rows[r] = row;
      walked[r] = true;
      if (flow) break;
    }
    if (differs) {
      for (unsigned r = 0; r < ROWS_PER_PATTERN; ++r) {
        if (!walked[r]) visit.rows[r] = out.patterns[index].rows[r];
      }
      out.replays.push_back(Replay{position, std::move(visit)});
    }
    position = next_position;
    start_row = next_row;
  }
  return out;
}

}  // namespace s3m
