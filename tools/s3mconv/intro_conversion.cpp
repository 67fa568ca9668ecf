#include "intro_conversion.h"

namespace s3m {

IntroConversion convert_for_intro(const Module& module, Warnings& warnings, const IntroRoom& room) {
  // A first conversion for conventional memory, its problems gathered: an
  // image still larger than the room after the multiples came down cannot
  // fit conventional memory at all.
  ConvertOptions conventional;
  conventional.image_room = room.conventional;
  conventional.room_detail = room.detail;
  Warnings trial = warnings;
  trial.collect_problems = true;
  ConvertedModule fitted = convert_module(module, trial, conventional);
  if (fitted.image.size() <= room.conventional) {
    // Without problems the trial is the conversion itself; with them a
    // caller that stops at the first one is given it by converting again.
    if (warnings.collect_problems || trial.problems.size() == warnings.problems.size()) {
      trial.collect_problems = warnings.collect_problems;
      warnings = std::move(trial);
      return {std::move(fitted), false};
    }
    return {convert_module(module, warnings, conventional), false};
  }
  // Too big for that as well: the refusal names both rooms.
  const std::string rooms = std::to_string(EXTENDED_IMAGE_ROOM) + " in INTRO.EXE with extended memory, and for " +
                            std::to_string(room.conventional) + room.detail + " without it";
  ConvertOptions extended;
  extended.image_room = EXTENDED_IMAGE_ROOM;
  extended.room_detail = rooms.substr(rooms.find(' '));
  extended.card_detail = " (a module image has room for " + rooms + ")";
  return {convert_module(module, warnings, extended), true};
}

}  // namespace s3m
