/*
 * Renders a release's pictures and video with the kit's render program, and lists the files of its
 * web page. render_release keeps its results under the build folder together with a key made from
 * its inputs, and returns them untouched while that key matches. page_files starts from the kit's
 * own page and swaps in the release's content, index.html and first picture, the last being what
 * render_release returns.
 */
#include "release_render.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "child_process.h"
#include "tools/fileio/files.h"
#include "tools/fileio/png.h"

namespace fs = std::filesystem;

namespace makeintro {

namespace {

constexpr int POSTER_SCALE = 4;
// The page finds its content here, beside index.html.
constexpr const char* PAGE_CONTENT = "INTRO.EXE";

// FNV-1a: the xor comes before the multiply, and the product wraps at 64 bits.
std::uint64_t fnv(const std::vector<std::uint8_t>& bytes, std::uint64_t h = 0xcbf29ce484222325ull) {
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// What the renders are made from: the release's INTRO.EXE and the program
// that renders it, and the video's format.
std::string render_key(const Kit& kit, const fs::path& intro_exe, const std::string& video_format) {
  char text[96];
  std::snprintf(text, sizeof text, "%016llx %016llx %s\n",
                static_cast<unsigned long long>(fnv(fileio::read_file(intro_exe.string()))),
                static_cast<unsigned long long>(fnv(fileio::read_file(kit.render.string(), {256u << 20, "a program"}))),
                video_format.c_str());
  return text;
}

// A frame enlarged POSTER_SCALE times, nearest neighbour.
RgbImage enlarge(const RgbImage& frame) {
  // Integer division repeats a pixel: columns 0 to 3 of the output read column 0 of the frame.
  RgbImage out(frame.width * POSTER_SCALE, frame.height * POSTER_SCALE);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* p = frame.pixel(x / POSTER_SCALE, y / POSTER_SCALE);
      std::copy(p, p + 3, out.pixel(x, y));
    }
  }
  return out;
}

}  // namespace

Renders render_release(const Kit& kit, const fs::path& build, const fs::path& intro_exe, std::uint32_t poster_tick,
                       bool video, const std::string& video_format) {
  const fs::path renders = build / "renders", key_file = renders / "key";
  Renders r{renders / "poster.png", renders / "first.png", renders / "intro.mp4"};
  const std::string key = render_key(kit, intro_exe, video_format);
  std::error_code ec;
  // The error_code overloads make a failed query count as a missing file, which leads to a new
  // render rather than an exception. The video is tested apart, so a run without video can reuse
  // the pictures alone.
  const bool same = fs::exists(key_file, ec) && fileio::read_text_file(key_file.string()) == key &&
                    fs::exists(r.poster, ec) && fs::exists(r.first_picture, ec);
  if (same && (!video || fs::exists(r.video, ec))) {
    r.video_reused = video;
    return r;
  }
  // The key goes first, so that renders cut short are never taken for done.
  fs::create_directories(renders);
  fs::remove(key_file, ec);
  const fs::path frames = renders / "frames";
  // Pictures left by an interrupted run would upset the count of PNG files below.
  fs::remove_all(frames);
  const std::string log = (build / "render.log").string();
  {
    fileio::OutputFile truncate(log);
    truncate.commit();
  }
  // The intro's first picture (the page's poster) and the release's poster.
  char hex[16];
  // The ticks are passed in hexadecimal: a poster_tick of 300 gives "0,12C". Tick 0 is asked for
  // once when it is the poster as well.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(poster_tick));
  const std::string ticks = poster_tick == 0 ? "0" : std::string("0,") + hex;
  std::vector<std::string> argv = {kit.render.string(), "--content", intro_exe.string(), "--out", frames.string(),
                                   "--frames", ticks};
  // The video is rendered under a temporary name and renamed after the pictures are done, so a
  // failed run leaves no partial intro.mp4.
  const fs::path video_part = renders / "intro.part.mp4";
  if (video) argv.insert(argv.end(), {"--video", video_part.string(), "--video-format", video_format});
  if (run_logged(argv, log) != 0) throw std::runtime_error("intro-render failed; its output is in " + log);
  std::vector<fs::path> pngs;
  for (const auto& entry : fs::directory_iterator(frames)) {
    if (entry.path().extension() == ".png") pngs.push_back(entry.path());
  }
  // Named by their ticks: the first picture first.
  std::sort(pngs.begin(), pngs.end());
  // One frame when the poster is the first picture too.
  if (pngs.size() != (poster_tick == 0 ? 1u : 2u)) throw std::runtime_error("intro-render wrote no poster frames; see " + log);
  fs::copy_file(pngs[0], r.first_picture, fs::copy_options::overwrite_existing);
  // With a single frame, back() is the same file as pngs[0], so both posters come from it.
  fileio::write_rgb_png(r.poster.string(), enlarge(fileio::read_png_rgb(pngs.back().string())));
  fs::remove_all(frames);
  if (video) {
    fs::rename(video_part, r.video);
  } else {
    fs::remove(r.video, ec);  // no longer of this content
  }
  // Written last: a key on disk means the steps above have finished for exactly these inputs.
  fileio::write_text_file(key_file.string(), key);
  return r;
}

std::vector<ReleaseFile> page_files(const Kit& kit, const fs::path& intro_exe, const fs::path& first_picture,
                                    const std::function<std::string(std::string)>& words) {
  std::error_code ec;
  if (!fs::is_directory(kit.page, ec)) {
    throw std::runtime_error(kit.page.string() + ": the web page is missing (--no-web leaves it out)");
  }
  std::vector<ReleaseFile> files = staged_tree(kit.page, "web");
  // The kit's page may hold content of its own; dropping it first keeps a single entry for this
  // path.
  std::erase_if(files, [](const ReleaseFile& f) { return f.path == std::string("web/") + PAGE_CONTENT; });
  files.push_back({std::string("web/") + PAGE_CONTENT, intro_exe.empty() ? kit.our_intro : intro_exe});
  if (intro_exe.empty()) return files;
  // The page takes the content its index.html names.
  const fs::path index = intro_exe.parent_path() / "index.html";
  std::string html = fileio::read_text_file((kit.page / "index.html").string());
  const std::string charset = "<meta charset=\"utf-8\">\n";
  const std::size_t at = html.find(charset);
  if (at == std::string::npos) throw std::runtime_error((kit.page / "index.html").string() + ": has no <meta charset>");
  // The tag goes directly after the charset declaration, so the encoding is still declared before
  // the content name.
  html.insert(at + charset.size(), std::string("<meta name=\"intro-content\" content=\"") + PAGE_CONTENT + "\">\n");
  try {
    // A runtime_error from `words` is rethrown below with the page's path in front, since the
    // callback knows only the text.
    if (words) html = words(std::move(html));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error((kit.page / "index.html").string() + ": " + e.what());
  }
  fileio::write_text_file(index.string(), html);
  // Only the sources change, not the release paths, so the list names the same files as a call
  // with an empty `intro_exe`. The kit's own page is left unmodified.
  for (ReleaseFile& f : files) {
    if (f.path == "web/index.html") f.source = index;
    if (f.path == "web/poster.png") f.source = first_picture;
  }
  return files;
}

}  // namespace makeintro
