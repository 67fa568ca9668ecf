/*
 * Locates the files a release is made from, starting at the program's own path, and stops with an
 * error when a required one is missing. The prebuilt program under share/ decides between the two
 * layouts, and the default build folder follows from that choice.
 */
#include "kit.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace makeintro {

Kit find_kit(const fs::path& exe, const fs::path& source_tree) {
  const fs::path bin = exe.parent_path();
  const fs::path share = bin.parent_path() / KIT_SHARE;
  Kit kit;
  kit.render = bin / "intro-render";
  std::error_code ec;
  if (fs::exists(share / "intro-program.exe", ec)) {
    kit.program = share / "intro-program.exe";
    kit.our_intro = share / "INTRO.EXE";
    kit.page = share / "web";
    kit.glyph_settings = share / "glyphs.txt";
    kit.song = share / "song.s3m";
    // An installed copy keeps what it makes in the user's cache.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset.
    kit.build_dir = cache && *cache ? fs::path(cache) / "make-intro"
                    : home && *home ? fs::path(home) / ".cache/make-intro"
                                    : fs::temp_directory_path() / "make-intro";
  } else {
    kit.program = bin / "intro-program.exe";
    kit.our_intro = bin / "INTRO.EXE";
    kit.page = bin.parent_path() / "web";
    kit.glyph_settings = source_tree / "assets/src/glyphs/glyphs.txt";
    kit.song = source_tree / "assets/src/song.s3m";
    // Only this layout has a tree; left empty, it makes check_one skip its source tree test.
    kit.tree = source_tree;
    kit.build_dir = bin.parent_path() / "make-intro";
  }
  // The page folder is not required here: make() leaves web/ out when it is missing.
  for (const fs::path& needed : {kit.program, kit.our_intro, kit.render, kit.glyph_settings, kit.song}) {
    if (!fs::is_regular_file(needed, ec)) {
      throw std::runtime_error(needed.string() + ": missing, which make-intro makes every release with");
    }
  }
  return kit;
}

}  // namespace makeintro
