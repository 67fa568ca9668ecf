// A contact sheet of a release's intro: a moment of each phase and of each
// caption, rendered by intro-render from the release's own INTRO.EXE, so
// that a user sees the intro with their content without making a release.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit.h"
#include "tools/contentblock/content_block_file.h"

namespace makeintro {

struct Moment {
  std::uint32_t tick;  // tick_count
  std::string what;    // "fade-in", "caption 2", ...
};

// In the order they are shown, each before the content's end (its fade-out
// included): the full picture, the fade-in, the full picture again, the blob
// spiral where it shows most, the fade-out, and the middle of each caption's
// share when there are several. Moments closer than a blob step are one.
std::vector<Moment> preview_moments(const contentblock::Content& content);

// Renders `moments` of `intro_exe` in `work` (a folder of its own, emptied
// first) and lays them out as one PNG at `out`, each tile labelled with its
// tick. Throws std::runtime_error naming intro-render's log when it fails.
void write_preview(const Kit& kit, const std::filesystem::path& intro_exe, const std::vector<Moment>& moments,
                   const std::filesystem::path& work, const std::string& out);

}  // namespace makeintro
