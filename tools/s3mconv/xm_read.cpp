#include "xm_read.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "card_memory.h"
#include "player/module_format.h"
#include "player/tables.h"
#include "xm_envelope.h"
#include "xm_layout.h"
#include "xm_parse.h"
#include "xm_samples.h"

namespace s3m {
namespace xm {
namespace {

constexpr std::uint8_t CMD_A = 1, CMD_C = 3, CMD_U = 21, CMD_D = 4, CMD_E = 5, CMD_F = 6, CMD_G = 7, CMD_H = 8, CMD_I = 9,
                       CMD_J = 10, CMD_K = 11, CMD_L = 12, CMD_O = 15, CMD_Q = 17, CMD_R = 18, CMD_S = 19,
                       CMD_T = 20, CMD_X = 24;
// XM effect numbers past F: G = 16 .. X = 33.
constexpr unsigned FX_GLOBAL = 16, FX_GLOBAL_SLIDE = 17, FX_KEY_OFF = 20, FX_ENVELOPE_POSITION = 21,
                   FX_PAN_SLIDE = 25, FX_RETRIGGER = 27, FX_TREMOR = 29, FX_EXTRA_FINE = 33;
constexpr double BASE_C2SPD = 8363;
constexpr unsigned MAX_INSTRUMENTS = 99;      // 100 is the player's note-cut slot
constexpr std::size_t MAX_ORDER_ENTRIES = 254;  // one byte of count, the end marker besides
constexpr std::size_t MAX_PATTERNS = 254;       // pattern numbers below the order markers
constexpr unsigned FADE_FULL = 32768;
constexpr unsigned MAX_SLIDE = 0xDF;
constexpr int MAX_VOLUME_STEP = 14;  // a digit of 15 beside a zero reads as a fine slide

// The tracker's period of note index n (octave x 12 + semitone, fractional
// for slides) at a sample's C2Spd, in the S3M tracker's units.
double period_of(double n, double c2spd) { return 27392.0 * std::exp2(-n / 12.0) * BASE_C2SPD / c2spd; }

// One of our instruments: a sample of an XM instrument, at the rate its
// finetune gives; the relative note moves the notes instead.
struct Pair {
  unsigned number = 0;  // 1-based
  int relative_note = 0;
  unsigned shift = 0;   // halvings of a sample too long for the image
  double c2spd = BASE_C2SPD;
};

struct Channel {
  unsigned xm_instrument = 0;   // the last named, 1-based
  const Instrument* instrument = nullptr;  // of the sounding note
  const Sample* sample = nullptr;
  const Pair* pair = nullptr;
  bool playing = false, key_down = false;
  unsigned volume = 64, pan = 128;
  unsigned envelope_tick = 0, pan_envelope_tick = 0, fade = FADE_FULL;
  double note = 0;        // linear: the sounding note index, slides included
  double period = 0;      // Amiga: the tracker's period; both: for the portamento's target
  double target = 0;      // tone portamento: note index (linear) or period (Amiga)
  double player_period = 0;  // where the emitted slides leave the S3M tracker's period
  int player_volume = -1;    // the volume our commands leave, -1 unknown
  int player_pan = -1;       // in 0..15
  // Memories of the XM effects that recall their last parameter.
  std::uint8_t up = 0, down = 0, porta = 0, vibrato = 0, volume_slide = 0, fine_up = 0, fine_down = 0,
               fine_volume_up = 0, fine_volume_down = 0, extra_up = 0, extra_down = 0, offset = 0, pan_slide = 0,
               retrigger = 0, tremolo = 0, tremor = 0, global_slide = 0;
  unsigned loop_row = 0, loop_count = 0;
  int player_vibrato = -1;  // the H parameter the player holds, -1 none
  bool vibrato_left = false;  // the player's period is off the note by a vibrato's last swing
};

// Player instruments (their XM instrument each) and rows the walk approximates.
struct Approximations {
  std::map<unsigned, unsigned> envelopes, fadeouts, pan_envelopes;
  unsigned key_offs = 0, rows_held = 0;
  Place first_held;
};

class Walk {
 public:
  Walk(const Song& song, Warnings& warnings) : song_(song), warnings_(warnings), channels_(song.channels) {
    speed_ = song.speed;
  }
  Module run();

 private:
  const Pair* pair_of(unsigned xm_instrument, unsigned note, int octaves, const Place& at);
  void play_row(const Pattern& p, unsigned row, Row& out);
  void emit_pitch(Channel& ch, std::uint8_t& cmd, std::uint8_t& info, unsigned reached, double after, unsigned ticks,
                  bool porta);
  double player_target(const Channel& ch, double value) const;
  unsigned final_volume(const Channel& ch) const;
  // As the tracker shows it: channels and instruments from 1, -1 for none.
  Place where(unsigned order, unsigned row, int channel, unsigned instrument = 0) const {
    return Place{.order = static_cast<int>(order), .pattern = static_cast<int>(song_.orders[order]),
                 .row = static_cast<int>(row), .channel = channel < 0 ? -1 : channel + 1,
                 .instrument = instrument ? static_cast<int>(instrument) : -1};
  }

  const Song& song_;
  Warnings& warnings_;
  std::vector<Channel> channels_;
  std::vector<int> first_pans_ = std::vector<int>(CHANNEL_SLOTS, -1);
  std::map<std::tuple<unsigned, unsigned, int>, Pair> pairs_;  // XM instrument, sample, octaves up
  Module m_;
  WarningTally tally_;
  Approximations approx_;
  unsigned speed_ = 6, global_ = 64;
  unsigned order_ = 0;
  // Flow the row asks for.
  int jump_order_ = -1, break_row_ = -1, loop_to_ = -1;
  bool stop_ = false;
  unsigned pattern_delay_ = 0;
};

const Pair* Walk::pair_of(unsigned xm_instrument, unsigned note, int octaves, const Place& at) {
  if (xm_instrument == 0 || xm_instrument > song_.instruments.size()) return nullptr;
  const Instrument& ins = song_.instruments[xm_instrument - 1];
  const unsigned s = ins.keymap[note - 1];
  if (s >= ins.samples.size() || ins.samples[s].data.empty()) return nullptr;
  const auto key = std::make_tuple(xm_instrument, s, octaves);
  if (auto it = pairs_.find(key); it != pairs_.end()) return &it->second;
  if (m_.instruments.size() >= MAX_INSTRUMENTS) {
    tally_.add("XM samples past the player's 99 instruments left silent", at,
               {"A note whose sample would be the player's 100th instrument is silent",
                "Use fewer samples: each sample played (and each octave a note shifts it) takes one of 99."});
    return nullptr;
  }
  const Sample& sample = ins.samples[s];
  Pair pair;
  pair.number = static_cast<unsigned>(m_.instruments.size() + 1);
  // Notes past the player's eight octaves play an octave lower at twice the rate (or the other way).
  pair.relative_note = sample.relative_note - 12 * octaves;
  pair.c2spd = BASE_C2SPD * std::exp2(sample.finetune / (128.0 * 12.0) + octaves);

  StoredSample stored = store_sample(sample, ins.name.empty() ? sample.name : ins.name, pair.c2spd);
  pair.shift = stored.halvings;
  pair.c2spd = stored.instrument.c2spd;
  if (pair.shift) {
    warnings_.add("instrument " + std::to_string(pair.number) + " (sample " + std::to_string(s + 1) +
                  " of XM instrument " + std::to_string(xm_instrument) +
                  (octaves ? ", " + std::to_string(octaves) + " octave(s) shifted" : "") + "): " +
                  std::to_string(sample.data.size()) + " frames, more than the image holds; stored at 1/" +
                  std::to_string(1u << pair.shift) + " of its rate",
                  {instrument_label(xm_instrument, ins.name) + "'s sample " + std::to_string(s + 1) + " plays at 1/" +
                       std::to_string(1u << pair.shift) + " of its rate: it sounds duller",
                   "Shorten the sample, or make it at a lower rate."});
  }
  if (ins.vibrato_depth && ins.vibrato_rate) {
    // Amiga depths are in periods: the player's for a sample at its C2Spd,
    // within the finetune's few percent of the tracker's.
    stored.instrument.auto_vibrato = {
        .waveform = static_cast<std::uint8_t>((ins.vibrato_type & player::auto_vibrato::WAVEFORM_MASK) |
                                              (song_.linear ? 0 : player::auto_vibrato::IN_PERIODS)),
        .sweep = static_cast<std::uint8_t>(ins.vibrato_sweep),
        .depth = static_cast<std::uint8_t>(ins.vibrato_depth),
        .rate = static_cast<std::uint8_t>(ins.vibrato_rate)};
  }
  m_.instruments.push_back(std::move(stored.instrument));
  if (ins.volume_envelope.on) approx_.envelopes[pair.number] = xm_instrument;
  if (ins.volume_envelope.on && ins.fadeout) approx_.fadeouts[pair.number] = xm_instrument;
  if (ins.pan_envelope.on) approx_.pan_envelopes[pair.number] = xm_instrument;
  return &pairs_.emplace(key, pair).first->second;
}

// The tracker's volume is its share of full amplitude; the card's levels
// run otherwise: the player's volume that sounds as loud.
unsigned Walk::final_volume(const Channel& ch) const {
  if (!ch.playing) return 0;
  double v = ch.volume * global_ / 64.0;
  if (ch.instrument && ch.instrument->volume_envelope.on) {
    v = v * envelope_value(ch.instrument->volume_envelope, ch.envelope_tick) / 64.0 * ch.fade / FADE_FULL;
  }
  return card::volume_for_level(std::clamp(v, 0.0, 64.0) / 64.0);
}

// The S3M tracker's period for a pitch in the XM channel's own terms.
double Walk::player_target(const Channel& ch, double value) const {
  if (!song_.linear) return value;
  return period_of(value, ch.pair ? ch.pair->c2spd : BASE_C2SPD);
}

// An E, F or G whose steps take the S3M tracker's period from where our
// earlier steps left it to where the XM channel's pitch went this row.
// `reached`: the glide's tick count to its target within the row, 0 if it
// does not get there: the tracker's glide must reach it as soon.
void Walk::emit_pitch(Channel& ch, std::uint8_t& cmd, std::uint8_t& info, unsigned reached, double after,
                      unsigned ticks, bool porta) {
  const double goal = player_target(ch, after);
  const double moves = reached ? reached : std::max(1u, ticks - 1);
  const double gap = goal - ch.player_period;
  if (porta) {
    const double p = std::ceil(std::fabs(gap) / (4 * moves) - 0.5);
    const unsigned speed = static_cast<unsigned>(std::clamp(p, 1.0, 255.0));
    cmd = CMD_G;
    info = static_cast<std::uint8_t>(speed);
    // The tracker's glide stops at the target note only.
    const double step = 4.0 * speed * moves, end = player_target(ch, ch.target);
    ch.player_period = gap > 0 ? std::min(ch.player_period + step, std::max(end, ch.player_period))
                               : std::max(ch.player_period - step, std::min(end, ch.player_period));
    return;
  }
  const long p = std::lround(std::fabs(gap) / (4 * moves));
  if (p == 0) return;
  const unsigned step = static_cast<unsigned>(std::min<long>(p, MAX_SLIDE));
  cmd = gap < 0 ? CMD_F : CMD_E;
  info = static_cast<std::uint8_t>(step);
  ch.player_period += (gap < 0 ? -4.0 : 4.0) * step * moves;
}

// Linear vibrato moves the pitch by depth/64 semitone where the S3M
// tracker's H moves the period by depth units: the depth given at the
// channel's pitch, as U (a quarter of H's) where it is small.
void vibrato_in_periods(const Channel& ch, std::uint8_t& cmd, std::uint8_t& info) {
  const double period = period_of(ch.note, ch.pair->c2spd);
  const double depth = (info & 0xF) * period * (std::exp2(1.0 / 12) - 1) / 64;
  const auto nibble = [](double v) { return static_cast<unsigned>(std::clamp(std::lround(v), 0L, 15L)); };
  if (4 * depth <= 15) {
    cmd = CMD_U;
    info = static_cast<std::uint8_t>((info & 0xF0) | nibble(4 * depth));
  } else {
    info = static_cast<std::uint8_t>((info & 0xF0) | nibble(depth));
  }
}

// A row's volumes as our commands give them: a start and a slide on every
// tick but the first of each of the row's repeats.
struct VolumeFit {
  unsigned start = 0;
  int step = 0;      // 0: held
  unsigned end = 0;  // where the slide leaves it
};

// The start and slide (none where `slide` is false) whose levels on the
// card over ticks first..last come nearest, in dB, to those of the volumes
// wanted (silence as 60 dB down): a level moves the ear by its ratio.
VolumeFit fit_volumes(const std::vector<unsigned>& volumes, unsigned first, unsigned last, unsigned speed,
                      bool slide) {
  const auto level = [](unsigned v) { return std::max(card::volume_level_db(v), -60.0); };
  std::set<unsigned> starts;
  for (unsigned t = first; t <= last; ++t) {
    for (int d = -2; d <= 2; ++d) starts.insert(static_cast<unsigned>(std::clamp(static_cast<int>(volumes[t]) + d, 0, 64)));
  }
  VolumeFit best;
  double least = -1;
  const int widest = slide ? MAX_VOLUME_STEP : 0;
  for (int step = 0; step <= widest; step = step > 0 ? -step : 1 - step) {  // 0, 1, -1, 2, -2, ...
    for (unsigned start : starts) {
      int v = static_cast<int>(start);
      double error = 0;
      for (unsigned t = first; t <= last; ++t) {
        if (t > first && t % speed != 0) v = std::clamp(v + step, 0, 64);
        const double e = level(static_cast<unsigned>(v)) - level(volumes[t]);
        error += e * e;
      }
      if (least < 0 || error < least - 1e-9) {
        least = error;
        best = {start, step, static_cast<unsigned>(v)};
      }
    }
  }
  return best;
}

std::string count(std::size_t n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// "instrument 3", "instruments 2, 5 and 7": the XM instruments a warning is about.
std::string instruments(const std::map<unsigned, unsigned>& by_player_instrument) {
  std::set<unsigned> numbers;
  for (const auto& [player, xm] : by_player_instrument) numbers.insert(xm);
  std::string out = numbers.size() == 1 ? "instrument " : "instruments ";
  std::size_t i = 0;
  for (unsigned n : numbers) {
    out += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(n);
    ++i;
  }
  return out;
}

std::string more(unsigned times) { return times == 1 ? "" : ", and " + std::to_string(times - 1) + " more"; }

std::uint8_t recall(std::uint8_t param, std::uint8_t& memory) {
  if (param) memory = param;
  return memory;
}

// Tracker nibbles kept apart (vibrato, tremolo): a zero keeps the last.
std::uint8_t recall_nibbles(std::uint8_t param, std::uint8_t& memory) {
  if (param >> 4) memory = static_cast<std::uint8_t>((memory & 0x0F) | (param & 0xF0));
  if (param & 0xF) memory = static_cast<std::uint8_t>((memory & 0xF0) | (param & 0x0F));
  return memory;
}

void slide_volume(unsigned& volume, std::uint8_t param) {
  const int up = param >> 4, down = param & 0xF;
  const int v = up ? static_cast<int>(volume) + up : static_cast<int>(volume) - down;
  volume = static_cast<unsigned>(std::clamp(v, 0, 64));
}

void Walk::play_row(const Pattern& p, unsigned row, Row& out) {
  // Speed and delays are the row's before its ticks run.
  pattern_delay_ = 0;
  for (unsigned c = 0; c < song_.channels; ++c) {
    const Cell& cell = p.at(row, c);
    if (cell.effect == 0xF && cell.param > 0 && cell.param < 0x20) speed_ = cell.param;
    if (cell.effect == 0xE && cell.param >> 4 == 0xE && !pattern_delay_) pattern_delay_ = cell.param & 0xF;
  }
  const unsigned ticks = speed_ * (1 + pattern_delay_);

  for (unsigned c = 0; c < song_.channels; ++c) {
    const Cell& cell = p.at(row, c);
    Channel& ch = channels_[c];
    s3m::Cell& o = out[c];
    const Place at = where(order_, row, static_cast<int>(c), cell.instrument ? cell.instrument : ch.xm_instrument);
    const unsigned fx = cell.effect, x = cell.param >> 4, y = cell.param & 0xF;
    const unsigned vc = cell.volume >> 4, vy = cell.volume & 0xF;
    const bool porta = fx == 3 || fx == 5 || vc == 0xF;
    unsigned delay = fx == 0xE && x == 0xD ? y : 0;
    if (delay >= speed_) delay = ticks;  // never reached: the note does not play
    std::uint8_t cmd = 0, info = 0;

    // Effects the player carries as they are, their memories resolved.
    switch (fx) {
      case 0:
        if (cell.param) cmd = CMD_J, info = cell.param;
        break;
      case 4:
        cmd = CMD_H, info = recall_nibbles(cell.param, ch.vibrato);
        break;
      case 6:
        cmd = CMD_H, info = ch.vibrato;
        break;
      case 7: {
        // The reference's XM tremolo swings twice as deep as its S3M one.
        const std::uint8_t v = recall_nibbles(cell.param, ch.tremolo);
        const unsigned depth = 2u * (v & 0xF);
        if (depth > 0xF) {
          tally_.add("XM tremolo deeper than S3M's deepest (7xF from 7x8 on): at its deepest", at,
                     {"A tremolo deeper than 7x7 swings its volume less", "Use a depth of 7 or less."});
        }
        cmd = CMD_R, info = static_cast<std::uint8_t>((v & 0xF0) | std::min(depth, 0xFu));
        break;
      }
      case 9:
        cmd = CMD_O, info = recall(cell.param, ch.offset);
        break;
      case 0xE:
        switch (x) {
          case 0x3:
            tally_.add("XM E3x (glissando) has no equivalent; dropped", at,
                       {"A glissando (E3x) glides smoothly instead of in semitones",
                        "Leave E3x out, or write the semitone steps as notes."});
            break;
          case 0x4: cmd = CMD_S, info = static_cast<std::uint8_t>(0x30 | (y & 7)); break;
          case 0x5:
            tally_.add("XM E5x (set finetune) has no equivalent; dropped", at,
                       {"A finetune set in the pattern (E5x) is left out, so the note keeps its sample's tuning",
                        "Set the finetune on the sample itself instead."});
            break;
          case 0x7: cmd = CMD_S, info = static_cast<std::uint8_t>(0x40 | (y & 7)); break;
          case 0x9: if (y) cmd = CMD_Q, info = static_cast<std::uint8_t>(y); break;
          case 0xC: if (y < speed_) cmd = CMD_S, info = static_cast<std::uint8_t>(0xC0 | y); break;
          case 0xD: if (y && delay < ticks && cell.note >= 1 && cell.note <= NOTE_LAST) cmd = CMD_S, info = static_cast<std::uint8_t>(0xD0 | y); break;
          case 0xE: if (y) cmd = CMD_S, info = static_cast<std::uint8_t>(0xE0 | y); break;
          default: break;
        }
        break;
      case 0xF:
        if (cell.param == 0) {
          stop_ = true;
        } else {
          cmd = cell.param < 0x20 ? CMD_A : CMD_T, info = cell.param;
        }
        break;
      case FX_RETRIGGER:
        cmd = CMD_Q, info = recall(cell.param, ch.retrigger);
        break;
      case FX_TREMOR:
        cmd = CMD_I, info = recall(cell.param, ch.tremor);
        break;
      case 0xB:
        jump_order_ = static_cast<int>(cell.param);
        break;
      case 0xD:
        break_row_ = static_cast<int>(x * 10 + y);
        break;
      default:
        break;
    }
    if (fx == 0xE && x == 0x6) {
      if (y == 0) {
        ch.loop_row = row;
      } else if (ch.loop_count == 0) {
        ch.loop_count = y;
        loop_to_ = static_cast<int>(ch.loop_row);
      } else if (--ch.loop_count > 0) {
        loop_to_ = static_cast<int>(ch.loop_row);
      }
    }

    // Tick 0, or the tick the note is delayed to: note, instrument, volume column.
    bool struck = false, silent = false, fresh = false;  // fresh: envelopes started this tick
    int released = -1;  // the tick of a key-off: the envelope leaves its sustain on the next
    auto start = [&] {
      if (cell.instrument) ch.xm_instrument = cell.instrument;
      const bool has_note = cell.note >= 1 && cell.note <= NOTE_LAST;
      const Instrument* ins = ch.xm_instrument && ch.xm_instrument <= song_.instruments.size()
                                  ? &song_.instruments[ch.xm_instrument - 1] : nullptr;
      if (has_note && porta && ch.playing && ch.pair) {
        const double n = cell.note - 1 + ch.pair->relative_note;
        ch.target = song_.linear ? n : period_of(n, ch.pair->c2spd);
      } else if (has_note) {
        int octaves = 0;
        if (ins && ins->keymap[cell.note - 1] < ins->samples.size()) {
          const int n = static_cast<int>(cell.note) - 1 + ins->samples[ins->keymap[cell.note - 1]].relative_note;
          if (n >= static_cast<int>(player::NOTE_COUNT)) octaves = (n - static_cast<int>(player::NOTE_COUNT)) / 12 + 1;
          if (n < 0) octaves = -((-n - 1) / 12 + 1);
        }
        const Pair* pair = pair_of(ch.xm_instrument, cell.note, octaves, at);
        const int n = static_cast<int>(cell.note) - 1 + (pair ? pair->relative_note : 0);
        if (!pair || n < 0 || n >= static_cast<int>(player::NOTE_COUNT)) {
          if (pair) {
            tally_.add("XM notes outside the player's eight octaves left silent", at,
                       {"A note outside the player's eight octaves is silent",
                        "Move the note, or the sample's relative note, into a nearer octave."});
          }
          ch.playing = false;
          ch.pair = nullptr;
          silent = true;
        } else {
          // A note without an instrument number goes on with the envelopes,
          // the fadeout and the key as they were.
          if (cell.instrument || ch.instrument != ins || !ch.playing) {
            ch.key_down = true;
            ch.envelope_tick = ch.pan_envelope_tick = 0;
            ch.fade = FADE_FULL;
            fresh = true;
          }
          ch.pair = pair;
          ch.instrument = ins;
          ch.sample = &ins->samples[ins->keymap[cell.note - 1]];
          ch.playing = true;
          struck = true;
          ch.note = n;
          ch.period = period_of(n, pair->c2spd);
          ch.target = song_.linear ? ch.note : ch.period;
          ch.player_period = ch.period;
        }
      }
      if (cell.instrument && ins && ch.sample && ch.instrument == ins) {
        // An instrument number gives back the sample's volume and panning
        // and starts the envelopes again.
        ch.volume = ch.sample->volume;
        ch.pan = ch.sample->pan;
        ch.key_down = ch.playing;
        ch.envelope_tick = ch.pan_envelope_tick = 0;
        ch.fade = FADE_FULL;
        fresh = true;
      }
      if (cell.note == NOTE_KEY_OFF) {
        ch.key_down = false;
        released = static_cast<int>(delay);
        ++approx_.key_offs;
        if (!ch.instrument || !ch.instrument->volume_envelope.on) ch.volume = 0;
      }
      if (vc >= 1 && vc <= 5) ch.volume = std::min(cell.volume - 0x10u, 64u);
      if (vc == 0x8) slide_volume(ch.volume, static_cast<std::uint8_t>(vy));
      if (vc == 0x9) slide_volume(ch.volume, static_cast<std::uint8_t>(vy << 4));
      if (vc == 0xC) ch.pan = vy * 17;
      if (vc == 0xF && vy) ch.porta = static_cast<std::uint8_t>(vy << 4);
      if (vc == 0xA && vy) ch.vibrato = static_cast<std::uint8_t>((ch.vibrato & 0x0F) | vy << 4);
      if (vc == 0xB && vy) ch.vibrato = static_cast<std::uint8_t>((ch.vibrato & 0xF0) | vy);
      switch (fx) {
        case 0xC: ch.volume = std::min<unsigned>(cell.param, 64); break;
        case 0x8: ch.pan = cell.param; break;
        case FX_GLOBAL: global_ = std::min<unsigned>(cell.param, 64); break;
        case FX_ENVELOPE_POSITION: ch.envelope_tick = ch.pan_envelope_tick = cell.param; break;
        case FX_KEY_OFF:
          if (cell.param == 0) {
            ch.key_down = false;
            released = static_cast<int>(delay);
            ++approx_.key_offs;
            if (!ch.instrument || !ch.instrument->volume_envelope.on) ch.volume = 0;
          }
          break;
        case 0xE:
          if (x == 0x8) ch.pan = y * 17;
          if (x == 0xA) slide_volume(ch.volume, static_cast<std::uint8_t>(recall(static_cast<std::uint8_t>(y << 4), ch.fine_volume_up)));
          if (x == 0xB) slide_volume(ch.volume, recall(static_cast<std::uint8_t>(y), ch.fine_volume_down));
          if (x == 0xC && y == 0) ch.volume = 0;
          break;
        default: break;
      }
    };

    // The row's ticks, the volume the channel gives on each.
    std::vector<unsigned> volumes(ticks);
    unsigned glide_moves = 0, glide_reached = 0;
    unsigned cut_tick = ticks;
    int first_pan = -1;
    for (unsigned t = 0; t < ticks; ++t) {
      const unsigned t_in_row = t % speed_;
      if (t == delay) start();
      if (t > 0 && t_in_row != 0 && t >= delay) {
        // Slides run on every tick but the row's first (of each repeat).
        if (fx == 0xA || fx == 5 || fx == 6) slide_volume(ch.volume, recall(cell.param, ch.volume_slide));
        if (vc == 0x6) slide_volume(ch.volume, static_cast<std::uint8_t>(vy));
        if (vc == 0x7) slide_volume(ch.volume, static_cast<std::uint8_t>(vy << 4));
        if (fx == FX_GLOBAL_SLIDE) slide_volume(global_, recall(cell.param, ch.global_slide));
        if (fx == FX_PAN_SLIDE || vc == 0xD || vc == 0xE) {
          const std::uint8_t ps = fx == FX_PAN_SLIDE ? recall(cell.param, ch.pan_slide)
                                                     : static_cast<std::uint8_t>(vc == 0xD ? vy : vy << 4);
          const int v = (ps >> 4) ? static_cast<int>(ch.pan) + (ps >> 4) : static_cast<int>(ch.pan) - (ps & 0xF);
          ch.pan = static_cast<unsigned>(std::clamp(v, 0, 255));
        }
        if (fx == 1 || fx == 2) {
          const std::uint8_t sp = fx == 1 ? recall(cell.param, ch.up) : recall(cell.param, ch.down);
          const double dir = fx == 1 ? 1 : -1;
          if (song_.linear) ch.note += dir * sp / 16.0;
          else ch.period -= dir * 4.0 * sp;
        }
        if (porta) {
          const std::uint8_t sp = fx == 3 ? recall(cell.param, ch.porta) : ch.porta;
          double& v = song_.linear ? ch.note : ch.period;
          const double step = song_.linear ? sp / 16.0 : 4.0 * sp;
          if (v != ch.target) {
            v = v < ch.target ? std::min(v + step, ch.target) : std::max(v - step, ch.target);
            ++glide_moves;
            if (v == ch.target) glide_reached = glide_moves;
          }
        }
      }
      if (t_in_row == y && x == 0xC && fx == 0xE && t > 0) {
        ch.volume = 0;
        cut_tick = std::min(cut_tick, t);
      }
      if (fx == FX_KEY_OFF && cell.param && t == cell.param) {
        ch.key_down = false;
        released = static_cast<int>(t);
        ++approx_.key_offs;
        if (!ch.instrument || !ch.instrument->volume_envelope.on) {
          ch.volume = 0;
          cut_tick = std::min(cut_tick, t);
        }
      }
      if (t == 0 && (fx == 0xE && (x == 0x1 || x == 0x2)) && ch.playing) {
        const std::uint8_t sp = x == 1 ? recall(static_cast<std::uint8_t>(y), ch.fine_up) : recall(static_cast<std::uint8_t>(y), ch.fine_down);
        const double dir = x == 1 ? 1 : -1;
        if (song_.linear) ch.note += dir * sp / 16.0;
        else ch.period -= dir * 4.0 * sp;
      }
      if (t == 0 && fx == FX_EXTRA_FINE && (x == 1 || x == 2) && ch.playing) {
        const std::uint8_t sp = x == 1 ? recall(static_cast<std::uint8_t>(y), ch.extra_up) : recall(static_cast<std::uint8_t>(y), ch.extra_down);
        const double dir = x == 1 ? 1 : -1;
        if (song_.linear) ch.note += dir * sp / 64.0;
        else ch.period -= dir * sp;
      }
      // Envelopes and fadeout step on every tick the note sounds, before
      // the tick's volume, but for the tick they start on.
      if (ch.playing && ch.instrument && !(fresh && t == delay)) {
        // The fadeout starts on the key-off's own tick, the envelopes after it.
        const bool held = ch.key_down || released == static_cast<int>(t);
        if (ch.instrument->volume_envelope.on) {
          ch.envelope_tick = envelope_step(ch.instrument->volume_envelope, ch.envelope_tick, held);
          if (!ch.key_down) ch.fade = ch.fade > ch.instrument->fadeout ? ch.fade - ch.instrument->fadeout : 0;
        }
        if (ch.instrument->pan_envelope.on) {
          ch.pan_envelope_tick = envelope_step(ch.instrument->pan_envelope, ch.pan_envelope_tick, held);
        }
      }
      volumes[t] = t >= delay || !struck ? final_volume(ch) : 0;
      if (t == std::min(delay, ticks - 1)) {
        int pan = static_cast<int>(ch.pan);
        if (ch.instrument && ch.instrument->pan_envelope.on && ch.playing) {
          const int e = static_cast<int>(envelope_value(ch.instrument->pan_envelope, ch.pan_envelope_tick)) - 32;
          pan += e * (128 - std::abs(pan - 128)) / 32;
        }
        first_pan = std::clamp(pan, 0, 255);
      }
    }

    // Pitch slides in the S3M tracker's terms, from the channel's pitch.
    if (ch.playing && !struck) {
      const double pitch_after = song_.linear ? ch.note : ch.period;
      if (fx == 1 || fx == 2) {
        emit_pitch(ch, cmd, info, 0, pitch_after, speed_, false);
      } else if (fx == 0xE && (x == 1 || x == 2) && y) {
        const double gap = player_target(ch, pitch_after) - ch.player_period;
        const long fine = std::lround(std::fabs(gap) / 4), extra = std::lround(std::fabs(gap));
        if (fine >= 1 && fine <= 15 && extra >= 8) {
          cmd = gap < 0 ? CMD_F : CMD_E, info = static_cast<std::uint8_t>(0xF0 | fine);
          ch.player_period += (gap < 0 ? -4.0 : 4.0) * static_cast<double>(fine);
        } else if (extra >= 1) {
          const long e = std::min(extra, 15L);
          cmd = gap < 0 ? CMD_F : CMD_E, info = static_cast<std::uint8_t>(0xE0 | e);
          ch.player_period += (gap < 0 ? -1.0 : 1.0) * static_cast<double>(e);
        }
      } else if (fx == FX_EXTRA_FINE && (x == 1 || x == 2) && y) {
        const double gap = player_target(ch, pitch_after) - ch.player_period;
        const long e = std::min(std::lround(std::fabs(gap)), 15L);
        if (e >= 1) {
          cmd = gap < 0 ? CMD_F : CMD_E, info = static_cast<std::uint8_t>(0xE0 | e);
          ch.player_period += (gap < 0 ? -1.0 : 1.0) * static_cast<double>(e);
        }
      } else if (porta && !(fx == 0 && cell.param) ) {
        if (fx == 3 || fx == 5 || !cmd) emit_pitch(ch, cmd, info, glide_reached, pitch_after, speed_, true);
      }
    }
    if (!cmd && ch.playing && (vc == 0xA || vc == 0xB)) cmd = CMD_H, info = ch.vibrato;
    if (cmd == CMD_H && song_.linear && ch.pair) vibrato_in_periods(ch, cmd, info);
    if (struck) ch.vibrato_left = false;
    if (cmd == CMD_H || cmd == CMD_U) {
      ch.vibrato_left = true;
    } else if (ch.vibrato_left && ch.playing && !cmd) {
      // The player's period stays where the vibrato left it; the tracker's
      // goes back to the note: a vibrato of depth 0 puts it there.
      cmd = CMD_H, info = 0x10;
      ch.vibrato_left = false;
    } else if (ch.playing && !struck && !cmd && !porta) {
      // Where the S3M tracker's whole steps left the pitch off the XM
      // channel's, a fine or extra-fine step once.
      const double gap = player_target(ch, song_.linear ? ch.note : ch.period) - ch.player_period;
      const long fine = std::lround(std::fabs(gap) / 4), extra = std::lround(std::fabs(gap));
      if (fine >= 1 && extra > 15) {
        const long f = std::min(fine, 15L);
        cmd = gap < 0 ? CMD_F : CMD_E, info = static_cast<std::uint8_t>(0xF0 | f);
        ch.player_period += (gap < 0 ? -4.0 : 4.0) * static_cast<double>(f);
      } else if (extra >= 2) {
        cmd = gap < 0 ? CMD_F : CMD_E, info = static_cast<std::uint8_t>(0xE0 | extra);
        ch.player_period += (gap < 0 ? -1.0 : 1.0) * static_cast<double>(extra);
      }
    }

    // The note part.
    if (struck) {
      o.has_note = true;
      o.note = static_cast<std::uint8_t>((static_cast<int>(ch.note) / 12) << 4 | static_cast<int>(ch.note) % 12);
      o.instrument = static_cast<std::uint8_t>(ch.pair->number);
    } else if (silent) {
      o.has_note = true;
      o.note = NOTE_CUT;
      o.instrument = 0;
      ch.player_volume = -1;
    } else if (porta && cell.note >= 1 && cell.note <= NOTE_LAST && ch.playing && ch.pair) {
      const int n = std::clamp(static_cast<int>(cell.note) - 1 + ch.pair->relative_note, 0, 95);
      o.has_note = true;
      o.note = static_cast<std::uint8_t>((n / 12) << 4 | n % 12);
      o.instrument = 0;  // the glide's target, in the sounding sample's notes
    }

    // The volume at the row's start (or the delayed note's), and its slope
    // over the row's ticks where the effect column is free.
    const unsigned first = std::min(delay, ticks - 1);
    const unsigned v0 = volumes[first];
    if (ch.playing || o.has_note || ch.player_volume > 0) {
      const unsigned last = std::min(cut_tick, ticks) - 1;
      if (cut_tick < ticks && !cmd) {
        cmd = CMD_S, info = static_cast<std::uint8_t>(0xC0 | std::min(cut_tick, 15u));
      }
      const bool cut = cut_tick < ticks && cmd == CMD_S && (info >> 4) == 0xC;
      const bool varies = std::any_of(volumes.begin() + first, volumes.begin() + last + 1,
                                      [&](unsigned v) { return v != v0; });
      const bool can_slide = !cmd || (cmd == CMD_H && info == ch.player_vibrato) || (cmd == CMD_G && fx == 5);
      VolumeFit fit{v0, 0, v0};
      if (!cut && varies) fit = fit_volumes(volumes, first, last, speed_, can_slide);
      if (o.has_volume || struck || static_cast<int>(fit.start) != ch.player_volume) {
        o.has_volume = true;
        o.volume = static_cast<std::uint8_t>(fit.start);
      }
      ch.player_volume = cut ? 0 : static_cast<int>(fit.end);
      if (fit.step != 0) {
        const std::uint8_t d = static_cast<std::uint8_t>(fit.step > 0 ? fit.step << 4 : -fit.step);
        if (!cmd) cmd = CMD_D, info = d;
        else if (cmd == CMD_H) cmd = CMD_K, info = d;
        else cmd = CMD_L, info = d;
      } else if (varies && !can_slide && !cut) {
        if (!approx_.rows_held++) approx_.first_held = at;
      }
      if (cmd == CMD_R || cmd == CMD_I || cmd == CMD_Q) ch.player_volume = -1;
    }
    if (cmd == CMD_H) ch.player_vibrato = info;

    // Panning, at the row's start where the effect column is free.
    if (first_pan >= 0 && (ch.playing || struck)) {
      const int nibble = (first_pan * 15 + 127) / 255;
      if (ch.player_pan < 0) {
        // The channel's first pan is its setting in the image.
        ch.player_pan = nibble;
        first_pans_[c] = first_pan;
      } else if (nibble != ch.player_pan) {
        if (!cmd) {
          cmd = CMD_X, info = static_cast<std::uint8_t>((first_pan + 1) >> 1);
          ch.player_pan = nibble;
        } else {
          tally_.add("XM panning changes that share a row with another effect given on the next row whose effect column is free", at,
                     {"A panning change on a row whose effect column is taken comes late, on the channel's next row "
                      "with a free effect column",
                      "Pan on a row with no other effect."});
        }
      }
    }
    // A sample stored at a fraction of its rate starts at that fraction of the offset.
    if (cmd == CMD_O && ch.pair && ch.pair->shift) info = static_cast<std::uint8_t>(std::max(1, info >> ch.pair->shift));
    if (cmd) {
      o.has_effect = true;
      o.command = cmd;
      o.info = info;
    }
  }
}

Module Walk::run() {
  m_.title = song_.title.substr(0, 28);
  m_.initial_speed = static_cast<std::uint8_t>(song_.speed);
  m_.initial_tempo = static_cast<std::uint8_t>(song_.tempo);
  m_.global_volume = 64;
  m_.stereo = true;
  m_.card_levels = true;
  m_.effect_meaning = EffectMeaning::xm;
  m_.channel_settings.fill(CHANNEL_UNUSED);
  for (unsigned c = 0; c < song_.channels; ++c) {
    m_.channel_settings[c] = static_cast<std::uint8_t>(c % 2 ? 8 + (c / 2) % 8 : (c / 2) % 8);
  }

  std::map<std::string, unsigned> stored;  // a piece's cells, flattened -> pattern number
  std::set<std::pair<unsigned, unsigned>> started;
  unsigned order = 0, row = 0;
  bool song_end = false;
  while (!song_end) {
    if (order >= song_.orders.size()) order = song_.restart;
    if (!started.insert({order, row}).second) break;
    order_ = order;
    const Pattern& p = song_.patterns[song_.orders[order]];
    if (row >= p.rows) row = 0;
    bool from_loop = false;
    do {
      // One piece: rows until the pattern ends, the flow leaves it or 64 are filled.
      s3m::Pattern piece;
      unsigned filled = 0;
      bool left = false;
      unsigned next_order = order, next_row = 0, last_row = row;
      while (filled < ROWS_PER_PATTERN) {
        jump_order_ = break_row_ = loop_to_ = -1;
        play_row(p, row, piece.rows[filled]);
        last_row = row;
        ++filled;
        if (stop_) {
          song_end = true;
          left = true;
          tally_.add("XM F00 (stop the song) ends the song there", where(order, last_row, -1));
          break;
        }
        if (loop_to_ >= 0) {
          next_order = order, next_row = static_cast<unsigned>(loop_to_);
          from_loop = true;
          left = true;
          break;
        }
        if (jump_order_ >= 0 || break_row_ >= 0) {
          next_order = jump_order_ >= 0 ? static_cast<unsigned>(jump_order_) : order + 1;
          if (next_order >= song_.orders.size()) next_order = song_.restart;
          next_row = break_row_ >= 0 ? static_cast<unsigned>(break_row_) : 0;
          const Pattern& np = song_.patterns[song_.orders[next_order]];
          if (next_row >= np.rows) next_row = 0;
          left = true;
          from_loop = false;
          break;
        }
        if (++row >= p.rows) {
          next_order = order + 1, next_row = 0;
          left = true;
          from_loop = false;
          break;
        }
      }
      if (filled < ROWS_PER_PATTERN && !song_end) {
        // A short piece breaks to the next entry: the first free effect column of its last row.
        Row& last = piece.rows[filled - 1];
        unsigned c = 0;
        while (c < CHANNEL_SLOTS && last[c].has_effect) ++c;
        if (c < CHANNEL_SLOTS) {
          last[c].has_effect = true;
          last[c].command = CMD_C;
          last[c].info = 0;
          if (c >= song_.channels) m_.channel_settings[c] = 0;
        } else {
          tally_.add("XM rows of 32 effects: a pattern shorter than 64 rows plays on to 64", where(order, last_row, -1),
                     {"A pattern shorter than 64 rows plays on to 64: its last row has no free effect column",
                      "Leave one channel's effect column free on the pattern's last row."});
        }
      }
      if (m_.orders.size() >= MAX_ORDER_ENTRIES) {
        warnings_.add("song: more than " + std::to_string(MAX_ORDER_ENTRIES) +
                          " pieces of 64 rows as played; the rest is left out",
                      {"The song stops early, at order " + std::to_string(order) + " (pattern " +
                           std::to_string(song_.orders[order]) + "): played out it passes " +
                           std::to_string(MAX_ORDER_ENTRIES) + " pieces of 64 rows",
                       "Shorten the song, or use fewer pattern loops, breaks and short patterns."});
        song_end = true;
        break;
      }
      std::string key;
      for (const Row& r : piece.rows) {
        for (const s3m::Cell& cl : r) {
          for (unsigned b : {unsigned{cl.has_note}, unsigned{cl.note}, unsigned{cl.instrument}, unsigned{cl.has_volume},
                             unsigned{cl.volume}, unsigned{cl.has_effect}, unsigned{cl.command}, unsigned{cl.info}}) {
            key.push_back(static_cast<char>(b));
          }
        }
      }
      auto [it, fresh] = stored.try_emplace(key, static_cast<unsigned>(m_.patterns.size()));
      if (fresh) {
        if (m_.patterns.size() >= MAX_PATTERNS) {
          warnings_.add("song: more than " + std::to_string(MAX_PATTERNS) + " patterns as played; the rest is left out",
                        {"The song stops early, at order " + std::to_string(order) + " (pattern " +
                             std::to_string(song_.orders[order]) + "): played out it passes " +
                             std::to_string(MAX_PATTERNS) + " different patterns of 64 rows",
                         "Shorten the song, or reuse patterns as they are."});
          song_end = true;
          break;
        }
        m_.patterns.push_back(piece);
      }
      m_.orders.push_back(static_cast<std::uint8_t>(it->second));
      if (!left) continue;  // 64 rows filled: the pattern goes on in the next piece
      if (next_order != order || !from_loop) {
        order = next_order, row = next_row;
        break;
      }
      row = next_row;
    } while (!song_end);
  }
  m_.orders.push_back(ORDER_END);

  std::array<std::uint8_t, CHANNEL_SLOTS> pans{};
  for (unsigned c = 0; c < CHANNEL_SLOTS; ++c) {
    const int pan = c < song_.channels && first_pans_[c] >= 0 ? first_pans_[c] : 128;
    pans[c] = static_cast<std::uint8_t>(0x20 | (pan * 15 + 127) / 255);
  }
  m_.pan_table = pans;

  // What the player lacks, followed by commands: one line for the song,
  // and for the musician a line for each thing that sounds different.
  std::vector<std::string> parts;
  std::vector<Plain> heard;
  if (!approx_.envelopes.empty()) {
    parts.push_back("volume envelopes (" + count(approx_.envelopes.size(), "instrument") +
                    (approx_.fadeouts.empty() ? "" : ", " + std::to_string(approx_.fadeouts.size()) + " with fadeout") +
                    ") as volume commands row by row, sliding within a row where the effect column is free");
    heard.push_back({"On " + instruments(approx_.envelopes) +
                         (approx_.fadeouts.empty() ? " the volume envelope follows" : " the volume envelope and fadeout follow") +
                         " rows, not ticks: fast envelope moves sound smoother",
                     "Keep envelope points a row or more apart."});
  }
  if (!approx_.pan_envelopes.empty()) {
    parts.push_back("panning envelopes (" + count(approx_.pan_envelopes.size(), "instrument") +
                    ") as panning commands at row starts");
    heard.push_back({"On " + instruments(approx_.pan_envelopes) +
                         " the panning envelope moves at row starts only: its sweeps step from row to row",
                     "Keep panning envelope points a row or more apart, or pan with panning effects in the pattern."});
  }
  if (approx_.key_offs) parts.push_back(count(approx_.key_offs, "key-off") + " as the volume they leave");
  if (!parts.empty()) {
    std::string line = "XM envelopes and effects the player lacks, followed by its commands: ";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? "; " : "") + parts[i];
    if (approx_.rows_held) {
      line += "; on " + std::to_string(approx_.rows_held) +
              " rows whose effect column was taken the volume is the row's mean, in steps from row to row";
      heard.push_back({"An envelope or fadeout holds one volume for the row where the row's effect column is taken, "
                       "so it moves in steps, at " + approx_.first_held.plain() + more(approx_.rows_held),
                       "Leave the effect column free while an enveloped note fades."});
    }
    warnings_.add(line);
    for (const Plain& words : heard) warnings_.plain.push_back(words.sounds + ". " + words.change);
  }
  tally_.flush(warnings_);
  return m_;
}

}  // namespace

Module to_module(const Song& song, Warnings& warnings) { return Walk(song, warnings).run(); }

}  // namespace xm

Module read_xm(std::span<const std::uint8_t> file, Warnings& warnings) {
  return xm::to_module(xm::parse(file, warnings), warnings);
}

}  // namespace s3m
