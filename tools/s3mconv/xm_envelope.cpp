/*
 * Envelopes are followed in two parts: one function reads the value at a position, the other moves
 * the position on. The caller keeps the position, so nothing is stored here.
 */
#include "xm_envelope.h"

namespace s3m::xm {

unsigned envelope_value(const Envelope& e, unsigned tick) {
  if (e.points.empty()) return 64;
  if (tick <= e.points.front().tick) return e.points.front().value;
  for (std::size_t i = 1; i < e.points.size(); ++i) {
    const EnvelopePoint& a = e.points[i - 1];
    const EnvelopePoint& b = e.points[i];
    if (tick < b.tick) {
      const int span = static_cast<int>(b.tick - a.tick);
      const int rise = static_cast<int>(b.value) - static_cast<int>(a.value);
      // The division truncates toward zero: from (0, 64) to (10, 0), tick 3 gives 64 + -192 / 10 =
      // 45. Points sharing a tick never get here, so span is above 0.
      return static_cast<unsigned>(static_cast<int>(a.value) + rise * static_cast<int>(tick - a.tick) / span);
    }
  }
  return e.points.back().value;
}

unsigned envelope_step(const Envelope& e, unsigned tick, bool key_down) {
  if (e.points.empty()) return tick;
  if (key_down && e.sustain && tick == e.points[e.sustain_point].tick) return tick;
  ++tick;
  if (e.loop && tick >= e.points[e.loop_end].tick && e.points[e.loop_end].tick > e.points[e.loop_start].tick) {
    return e.points[e.loop_start].tick;
  }
  // Past the last point it stays: a bound keeps the count from running on.
  return tick > e.points.back().tick ? e.points.back().tick + 1 : tick;
}

}  // namespace s3m::xm
