// What a release shows besides INTRO.EXE, made by the prebuilt programs from
// the release's own INTRO.EXE: the poster (a frame of the blob spiral behind
// the picture and caption, enlarged; poster_moment.h), the page's poster (the first picture)
// and intro.mp4, all rendered by
// intro-render and kept in the build folder, rendered again only when the
// INTRO.EXE or intro-render changed; and the web page's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "release_folder.h"

namespace makeintro {

struct Renders {
  // In the build folder: the release's poster, the intro's first picture
  // (the page's poster), the video.
  std::filesystem::path poster, first_picture, video;
  bool video_reused = false;
};

// Renders into `build`/renders (the poster always, at `poster_tick`; the
// video when `video`).
// The log of intro-render's run is `build`/render.log; a failed run throws
// naming it.
Renders render_release(const Kit& kit, const std::filesystem::path& build, const std::filesystem::path& intro_exe,
                       std::uint32_t poster_tick, bool video, const std::string& video_format);

// The page's files as the release's web/, its content the release's
// INTRO.EXE (`intro_exe`; its index.html, naming it, is written beside it)
// and its poster the release's first picture; with `intro_exe` empty the
// paths alone, to see what the release would replace. `words`, when given,
// puts the release's own words into its index.html.
std::vector<ReleaseFile> page_files(const Kit& kit, const std::filesystem::path& intro_exe,
                                    const std::filesystem::path& first_picture = {},
                                    const std::function<std::string(std::string)>& words = {});

}  // namespace makeintro
