/*
 * Follows one channel's period from cell to cell and shortens or removes slides that would pass a
 * limit; calls must come in play order, as each starts from the period the last one left.
 */
#include "mod_periods.h"

#include <algorithm>

namespace s3m::mod {

void hold_slides_within_limits(unsigned note_period, unsigned effect, std::uint8_t param, unsigned speed,
                               PeriodTrack& t, Cell& cell) {
  const bool glide = effect == 0x3 || effect == 0x5;
  // Under tone portamento a note only sets the goal; the period moves there by gliding.
  if (note_period != 0) (glide ? t.target : t.period) = note_period;
  if (effect == 0x3 && param != 0) t.glide = param;
  const unsigned ticks = speed > 1 ? speed - 1 : 0;
  if (t.period == 0) return;
  if (glide && t.target != 0) {
    const unsigned by = t.glide * ticks;
    // The inner min keeps the unsigned subtraction from wrapping.
    t.period = t.period > t.target ? std::max(t.target, t.period - std::min(by, t.period))
                                   : std::min(t.target, t.period + by);
    return;
  }
  const unsigned x = param >> 4, y = param & 0xF;
  const bool fine = effect == 0xE && (x == 0x1 || x == 0x2);
  if (!(effect == 0x1 || effect == 0x2 || fine) || !cell.has_effect) return;
  const bool up = effect == 0x1 || (fine && x == 0x1);
  const unsigned step = fine ? y : param, moves = fine ? 1 : ticks;
  const unsigned room = up ? (t.period > PERIOD_HIGHEST ? t.period - PERIOD_HIGHEST : 0)
                           : (t.period < PERIOD_LOWEST ? PERIOD_LOWEST - t.period : 0);
  unsigned taken = step;
  if (step * moves > room) {
    // Period 214 sliding up by 32 at speed 6 has 101 left for 5 moves: 20 each, ending at 114.
    taken = moves ? room / moves : 0;
    if (taken == 0) {
      cell.has_effect = false;
      cell.command = cell.info = 0;
    } else {
      cell.info = static_cast<std::uint8_t>(fine ? 0xF0 | taken : taken);
    }
  }
  t.period = up ? t.period - taken * moves : t.period + taken * moves;
}

}  // namespace s3m::mod
