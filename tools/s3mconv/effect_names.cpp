/*
 * Turns command numbers into short texts for warnings and the summary: a letter, or S and a hex
 * digit, with a name from a fixed table in brackets. One number is range-checked and the other cut
 * to four bits, so neither lookup leaves its table.
 */
#include "effect_names.h"

#include <array>

#include "s3m_model.h"

namespace s3m {

std::string command_description(unsigned command) {
  static constexpr std::array<const char*, 26> NAMES = {
      "set speed",       "order jump",          "pattern break",      "volume slide",
      "portamento down", "portamento up",       "tone portamento",    "vibrato",
      "tremor",          "arpeggio",            "vibrato + volume slide",
      "tone portamento + volume slide",         "channel volume",     "channel volume slide",
      "sample offset",   "panning slide",       "retrigger",          "tremolo",
      "special",         "set tempo",           "fine vibrato",       "set global volume",
      "global volume slide", "set panning",     "panbrello",          "MIDI macro"};
  // The test also keeps 0 from wrapping to a huge index in command - 1; 0 gives "command 0".
  if (command < 1 || command > 26) return "command " + std::to_string(command);
  return std::string(1, command_letter(command)) + " (" + NAMES[command - 1] + ")";
}

std::string s_command_description(unsigned sub) {
  static constexpr std::array<const char*, 16> NAMES = {
      "set filter",        "glissando / semitone slides", "set finetune",  "vibrato waveform",
      "tremolo waveform",  "panbrello waveform", "fine pattern delay",    "instrument control",
      "set pan",           "sound control",      "high offset",           "pattern loop",
      "note cut",          "note delay",         "pattern delay",         "funk repeat"};
  static constexpr char HEX[] = "0123456789ABCDEF";
  // Only the low four bits count, so 0x1B reads as SB too.
  return std::string("S") + HEX[sub & 0xF] + " (" + NAMES[sub & 0xF] + ")";
}

}  // namespace s3m
