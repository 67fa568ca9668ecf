#include "song_length.h"

#include <array>
#include <vector>

#include "player/module_format.h"

namespace s3m {

namespace {

// Declared one by one: the converter's own S3M names (ORDER_END, ...) differ.
using player::ENTRY_EFFECT, player::ENTRY_NOTE, player::ENTRY_VOLUME, player::MODULE_PREFIX_BYTES,
    player::ORDER_END, player::ORDER_SKIP, player::ROWS_PER_PATTERN, player::read_u32, player::skip_row;
namespace body = player::body;
namespace instrument = player::instrument;

constexpr std::uint8_t EFFECT_A = 1, EFFECT_B = 2, EFFECT_C = 3, EFFECT_S = 19, EFFECT_T = 20;
constexpr std::uint8_t S_ROW_DELAY = 0xE;

struct Position {
  int order = 0, row = 0;
};

// What a row's effects do to the position and to its own length.
struct Flow {
  int jump = -1, break_row = -1, delay = 0;
};

class Walk {
 public:
  explicit Walk(std::span<const std::uint8_t> image) : body_(image.data() + MODULE_PREFIX_BYTES) {
    orders_ = body_ + body::INSTRUMENTS + instrument::RECORD_BYTES * body_[body::INSTRUMENT_COUNT];
    order_count_ = body_[body::ORDER_COUNT];
    speed_ = body_[body::INITIAL_SPEED];
    tempo_ = body_[body::INITIAL_TEMPO];
    played_.resize(order_count_);
  }

  // Up to the end or the first repeat, or the first row that starts at or
  // past `stop_at` seconds.
  SongTiming walk(double stop_at) {
    Position at;
    SongTiming timing{0, 0, tempo_};
    if (!next_pattern(at.order)) return timing;
    double& total = timing.seconds;
    // Every row is played at most once: the walk ends.
    while (!played_[at.order][at.row] && total < stop_at) {
      played_[at.order][at.row] = true;
      const Flow flow = read_row(at);
      total += 2.5 * speed_ * (1 + flow.delay) / tempo_;
      timing.tracker_ticks += static_cast<std::uint64_t>(speed_ == 0 ? 256 : speed_) * (1 + flow.delay);
      timing.tempo = tempo_;
      if (flow.jump >= 0 || flow.break_row >= 0) {
        at.order = flow.jump >= 0 ? flow.jump : at.order + 1;
        at.row = flow.break_row >= 0 && flow.break_row < ROWS_PER_PATTERN ? flow.break_row : 0;
      } else if (++at.row == ROWS_PER_PATTERN) {
        at.row = 0;
        ++at.order;
      } else {
        continue;
      }
      if (!next_pattern(at.order)) break;
    }
    return timing;
  }

 private:
  std::uint32_t order_entry(int order) const { return read_u32(orders_ + 4 * order); }

  // From `order` on to the first pattern entry; false at the end marker or
  // the list's end, where the song starts over.
  bool next_pattern(int& order) const {
    for (; order < order_count_; ++order) {
      const std::uint32_t entry = order_entry(order);
      if (entry == ORDER_END) return false;
      if (entry != ORDER_SKIP) return true;
    }
    return false;
  }

  Flow read_row(const Position& at) {
    const std::uint8_t* p = body_ + order_entry(at.order) + 2;
    for (int r = 0; r < at.row; ++r) p = skip_row(p);
    Flow flow;
    while (const std::uint8_t flag = *p++) {
      if (flag & ENTRY_NOTE) p += 2;
      if (flag & ENTRY_VOLUME) p += 1;
      if (!(flag & ENTRY_EFFECT)) continue;
      const std::uint8_t effect = p[0], param = p[1];
      p += 2;
      // The first jump or break of a row is the one taken.
      const bool moved = flow.jump >= 0 || flow.break_row >= 0;
      if (effect == EFFECT_A && param != 0) speed_ = param;
      if (effect == EFFECT_T && param != 0) tempo_ = param;
      if (effect == EFFECT_B && !moved) flow.jump = param < order_count_ ? param : 0;
      if (effect == EFFECT_C && !moved) flow.break_row = (param >> 4) * 10 + (param & 0xF);
      if (effect == EFFECT_S && param >> 4 == S_ROW_DELAY && flow.delay == 0) flow.delay = param & 0xF;
    }
    return flow;
  }

  const std::uint8_t* body_;
  const std::uint8_t* orders_;
  int order_count_;
  int speed_, tempo_;
  std::vector<std::array<bool, ROWS_PER_PATTERN>> played_;
};

}  // namespace

double song_seconds(std::span<const std::uint8_t> image) { return Walk(image).walk(1e300).seconds; }

SongTiming song_timing(std::span<const std::uint8_t> image, double stop_at) { return Walk(image).walk(stop_at); }

}  // namespace s3m
