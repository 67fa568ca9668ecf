// What make-intro makes a release from: the prebuilt program, our own
// release (its content is the default of every piece), intro-render for the
// poster and the video, the web page, and the few sources a font or our song
// of one's own needs. Found from make-intro's own place: an installed copy
// (PREFIX/bin/make-intro with PREFIX/share/kesto-intro/) or a build tree
// (build/bin/make-intro beside the programs, the sources in its tree).
#pragma once

#include <filesystem>
#include <string>

namespace makeintro {

inline constexpr const char* KIT_SHARE = "share/kesto-intro";

struct Kit {
  std::filesystem::path program;         // INTRO.EXE without content
  std::filesystem::path our_intro;       // our release's INTRO.EXE
  std::filesystem::path render;          // intro-render
  std::filesystem::path page;            // the web page's folder
  std::filesystem::path glyph_settings;  // glyphs.txt: how a font becomes a glyph sheet
  std::filesystem::path song;            // our song
  std::filesystem::path tree;            // the source tree; empty for an installed copy
  std::filesystem::path build_dir;       // the default build folder
};

// `exe`: make-intro's own file. Throws std::runtime_error naming what is
// missing from the kit.
Kit find_kit(const std::filesystem::path& exe, const std::filesystem::path& source_tree);

}  // namespace makeintro
