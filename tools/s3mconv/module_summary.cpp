/*
 * Writes a converted module out as plain text, section by section: header values, channels,
 * instruments, orders, patterns, effects and the differences from the tracker. print_summary only
 * reads the ConvertedModule, which must be completely filled in by then, image included. The small
 * helpers before it turn single values into text and keep no state. Channels and instruments are
 * numbered from 1 in the output, though their vectors count from 0.
 */
#include "module_summary.h"

#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

#include "resample.h"

#include "player/module_format.h"

namespace s3m {
namespace {

// Uses a stream of its own because std::hex, std::uppercase and the '0' fill stay set, and would
// otherwise change every later number in the summary. 1A2Bh comes out as 00001A2Bh.
std::string hex32(std::uint32_t v) {
  std::ostringstream s;
  s << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << v << 'h';
  return s.str();
}

const char* effect_meaning_name(EffectMeaning meaning) {
  switch (meaning) {
    case EffectMeaning::mod: return "MOD (arpeggio from the note, vibrato and tremolo restart at notes)";
    case EffectMeaning::xm: return "XM (arpeggio from the note, counted from the speed; vibrato and tremolo restart at notes)";
    case EffectMeaning::s3m: break;
  }
  return "S3M";
}

// The note the card plays furthest from its pitch, over every instrument.
std::string worst_pitch(const ConvertedModule& m) {
  const InstrumentRecord* worst = nullptr;
  for (const InstrumentRecord& r : m.instruments) {
    // A negative worst_note marks an instrument without notes. Sizes are compared without sign, so
    // -12 cents beats +8, and on a tie the earlier instrument stays.
    if (r.worst_note >= 0 && (!worst || std::fabs(r.worst_cents) > std::fabs(worst->worst_cents))) worst = &r;
  }
  if (!worst) return "no notes";
  // worst points into the instruments vector, so the pointer difference is its index, and adding 1
  // gives the number shown in the list.
  return cents_text(worst->worst_cents) + " (instrument " + std::to_string(worst - m.instruments.data() + 1) +
         ", " + note_name(worst->worst_note) + ")";
}

}  // namespace

void print_summary(std::ostream& out, const ConvertedModule& m) {
  // The image must hold at least the prefix, as this unsigned subtraction would wrap on a shorter
  // one.
  const std::size_t body = m.image.size() - player::MODULE_PREFIX_BYTES;
  out << "title          \"" << m.title << "\"\n"
      << "image          " << m.image.size() << " bytes (body " << body << ")\n"
      << "dram_needed    " << unsigned(m.dram_needed) << " bank(s) of 256 KB\n"
      << "channels       " << unsigned(m.channel_count) << "\n"
      << "instruments    " << m.instruments.size() << "\n"
      << "orders         " << m.orders.size() << " (end marker included)\n"
      << "tempo / speed  " << unsigned(m.initial_tempo) << " / " << unsigned(m.initial_speed) << "\n"
      << "global volume  " << unsigned(m.initial_global_volume) << "\n"
      << "pan lock       " << unsigned(m.pan_lock) << "\n"
      << "effect meaning " << effect_meaning_name(m.effect_meaning) << "\n"
      << "worst pitch    " << worst_pitch(m) << "\n\n";

  out << "channel settings (module channel: record, pan)\n";
  for (std::size_t c = 0; c < m.channels.size(); ++c) {
    const ChannelSetting& ch = m.channels[c];
    // Skipped channels still count, so the printed numbers remain those of the module and may have
    // gaps.
    if (ch.record == player::NOT_PLAYED) continue;
    out << "  " << std::setw(2) << c + 1 << ": record " << std::setw(2) << unsigned(ch.record) << ", pan "
        << unsigned(ch.pan);
    if (m.slides_inexact[c] != 0) out << ", E/F slides beyond the player's largest step " << m.slides_inexact[c] << " times";
    out << "\n";
  }

  out << "\ninstruments (DRAM bytes; voice addresses; loop bytes)\n";
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    const InstrumentRecord& r = m.instruments[i];
    // std::left stays in force until changed, unlike std::setw, hence the std::right that follows
    // for the number columns.
    out << "  " << std::setw(2) << i + 1 << " " << std::left << std::setw(28) << ("\"" + r.name + "\"")
        << std::right;
    // Leaving here also keeps the "size - 1" below from being worked out for a size of 0.
    if (r.stored.empty()) {
      out << " empty (rest area)\n";
      continue;
    }
    // The end address is the last byte used: 100 bytes at 2000 print as 2000..2099.
    out << " " << std::setw(5) << r.stored.size() << " bytes at " << std::setw(6) << r.dram_address << ".."
        << r.dram_address + r.stored.size() - 1 << "  start " << hex32(r.sample_start) << " loop "
        << hex32(r.loop_start) << ".." << hex32(r.loop_end) << "  "
        << (r.loop ? "loops " + std::to_string(r.end_offset - r.loop_offset) + " bytes" : std::string("no loop"))
        << "  vol " << unsigned(r.volume) << "  C2Spd " << r.c2spd;
    if (r.resample_factor > 1) out << " (" << r.resample_factor << " x its rate)";
    out << "  rate " << r.rate_constant;
    if (r.worst_note >= 0) out << "  pitch " << cents_text(r.worst_cents) << " at " << note_name(r.worst_note);
    out << "\n";
  }

  out << "\norders:";
  for (const OrderEntry& o : m.orders) {
    if (o.value == player::ORDER_END) {
      out << " end";
    } else if (o.value == player::ORDER_SKIP) {
      out << " skip";
    } else {
      out << " " << o.pattern;
    }
  }
  out << "\n\npatterns (" << m.pattern_bytes << " bytes in the pattern area)\n";
  std::set<unsigned> listed;
  for (const ConvertedPattern& p : m.patterns) {
    // insert().second is false when the index was listed before, so with patterns 3, 5, 3 only the
    // last line gets the remark.
    out << "  " << std::setw(3) << p.index << ": " << std::setw(5) << p.packed.size() << " bytes at body offset "
        << p.offset << (listed.insert(p.index).second ? "" : ", stored again for a later play") << "\n";
  }
  out << "\neffects used:";
  if (m.effects_used.empty()) out << " none";
  for (const auto& [name, count] : m.effects_used) out << " " << name << " (" << count << ")";
  if (m.note_cut_used) out << "; note cut";
  out << "\n";
  out << "\ndifferent from the tracker by the player's design\n";
  for (const std::string& d : m.design_differences) out << "  " << d << "\n";
}

}  // namespace s3m
