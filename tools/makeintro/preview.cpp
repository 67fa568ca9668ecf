/*
 * Chooses the moments worth seeing in a release's intro and turns them into a contact sheet.
 * preview_moments gives them sorted by tick and at least a blob step apart; write_preview relies
 * on that order to match the rendered frames to their labels.
 */
#include "preview.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "child_process.h"
#include "intro/blobs.h"
#include "intro/timeline.h"
#include "native/contact-sheet/sheet.h"
#include "poster_moment.h"
#include "tools/fileio/png.h"

namespace fs = std::filesystem;

namespace makeintro {

namespace {

constexpr std::uint32_t CLOSEST = 1u << intro::BLOB_TICK_SHIFT;

std::string hex_tick(std::uint32_t tick) {
  char text[16];
  std::snprintf(text, sizeof text, "%05X", static_cast<unsigned>(tick));
  return text;
}

}  // namespace

std::vector<Moment> preview_moments(const contentblock::Content& content) {
  const std::uint32_t end = content.settings.end_tick, fade = content.settings.fade_out_ticks;
  std::vector<Moment> all = {
      {(intro::FADE_START_TICK) / 2, "full picture"},
      {(intro::FADE_START_TICK + intro::FADE_END_TICK) / 2, "fade-in"},
      {(intro::FADE_END_TICK + intro::BLOB_START_TICK) / 2, "full picture again"},
  };
  if (end > intro::BLOB_START_TICK) all.push_back({poster_tick(content), "blob spiral"});
  // The fade-out begins at end_tick and adds to the length, so the last tick is below end + fade.
  if (fade != 0) all.push_back({end + fade / 2, "fade-out"});
  // Each caption an equal share of the timeline up to end_tick, as the
  // program chooses them.
  const auto count = static_cast<std::uint32_t>(content.captions.size());
  for (std::uint32_t k = 0; count > 1 && k < count; ++k) {
    // The middle of caption k's share: with end 1000 and 3 captions a share is 333 ticks, and the
    // middles are 166, 499 and 832.
    all.push_back({end / count * k + end / count / 2, "caption " + std::to_string(k + 1)});
  }
  // Stable, so phases come before captions of the same tick in a joined label.
  std::stable_sort(all.begin(), all.end(), [](const Moment& a, const Moment& b) { return a.tick < b.tick; });
  std::vector<Moment> moments;
  for (const Moment& m : all) {
    if (m.tick >= end + fade) continue;
    // Measured from the tick that was kept, not from the last one joined to it. The order makes
    // the unsigned difference valid.
    if (!moments.empty() && m.tick - moments.back().tick < CLOSEST) {
      moments.back().what.append(", ").append(m.what);
    } else {
      moments.push_back(m);
    }
  }
  return moments;
}

void write_preview(const Kit& kit, const fs::path& intro_exe, const std::vector<Moment>& moments, const fs::path& work,
                   const std::string& out) {
  const fs::path frames = work / "frames";
  // Frames left by an earlier run would be counted among the new ones below.
  fs::remove_all(frames);
  std::string ticks;
  for (const Moment& m : moments) {
    if (!ticks.empty()) ticks.push_back(',');
    ticks.append(hex_tick(m.tick));
  }
  const std::string log = (work / "preview.log").string();
  std::error_code ec;
  // With the error code, an old log that cannot be deleted does not stop the preview.
  fs::remove(log, ec);
  if (run_logged({kit.render.string(), "--content", intro_exe.string(), "--out", frames.string(), "--frames", ticks},
                 log) != 0) {
    throw std::runtime_error("intro-render failed; its output is in " + log);
  }
  std::vector<fs::path> pngs;
  for (const auto& entry : fs::directory_iterator(frames)) {
    if (entry.path().extension() == ".png") pngs.push_back(entry.path());
  }
  // Named by their ticks, so in the moments' order.
  std::sort(pngs.begin(), pngs.end());
  // Tiles take their labels by position, so one frame too few would put wrong ticks under the
  // rest.
  if (pngs.size() != moments.size()) {
    throw std::runtime_error("intro-render wrote " + std::to_string(pngs.size()) + " of the " +
                             std::to_string(moments.size()) + " moments; see " + log);
  }
  std::vector<Tile> tiles;
  for (std::size_t k = 0; k < pngs.size(); ++k) {
    tiles.push_back({fileio::read_png_rgb(pngs[k].string()), hex_tick(moments[k].tick) + "h"});
  }
  SheetLayout layout;
  layout.columns = std::min<int>(4, static_cast<int>(tiles.size()));
  layout.shrink = 1;
  fileio::write_rgb_png(out, make_sheet(tiles, layout));
  fs::remove_all(frames);
}

}  // namespace makeintro
