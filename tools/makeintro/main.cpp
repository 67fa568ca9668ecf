// make-intro: an intro of your own song, picture, words and font, built as
// the same program into a release folder. Every input is checked before
// anything is written; the program is built in a build folder of its own
// (never in the tree it comes from).
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "background_picture.h"
#include "caption_rule.h"
#include "content_build.h"
#include "convert.h"
#include "hsi.h"
#include "module_room.h"
#include "picture_error.h"
#include "picture_fit.h"
#include "picture_input.h"
#include "picture_reduce.h"
#include "release_folder.h"
#include "release_text.h"
#include "release_zip.h"
#include "render.h"
#include "song_read.h"
#include "settings.h"
#include "sheet.h"
#include "song_length.h"
#include "tools/fileio/files.h"
#include "tools/fileio/png.h"
#include "tools/fileio/thousands.h"

namespace fs = std::filesystem;
using namespace makeintro;
using fileio::thousands;

namespace {

constexpr const char* USAGE =
    "usage: make-intro [OPTIONS]\n"
    "Builds INTRO.EXE with your content and writes a release into the --out folder:\n"
    "INTRO.EXE, intro.mp4, poster.png, web/, FILE_ID.DIZ, README.TXT and NAME.ZIP.\n"
    "Every input is checked first; on any problem nothing is written.\n"
    "\n"
    "  --song FILE           the music, S3M, MOD or XM (default: our song)\n"
    "  --picture FILE        a PNG or JPEG of any size, fitted into 320 x 200 and\n"
    "                        reduced to 12 drawing colours plus the background\n"
    "  --fit crop|letterbox  fill the frame and cut the overhang (default), or fit\n"
    "                        inside it with bars of the background colour\n"
    "  --background COLOUR   the colour that becomes the background the blob spiral\n"
    "                        shows through: #RRGGBB or R,G,B (default: the most\n"
    "                        common colour of the picture's border)\n"
    "  --tolerance N         per-component difference still counted as the\n"
    "                        background, 0..255 (default 24)\n"
    "  --dither              dither the picture's colours (default: none)\n"
    "  --caption TEXT        letters a to z and spaces (upper case folded); at its\n"
    "                        widest spacing it must fit 300 pixels (default: ours)\n"
    "  --font FILE.ttf       the caption's font (default: ours)\n"
    "  --title TEXT          the release's title (default: the caption)\n"
    "  --out DIR             the release folder (default: out/release); what an\n"
    "                        earlier run wrote there and this one does not is removed\n"
    "  --build-dir DIR       make-intro's build folder (default: make-intro/ beside\n"
    "                        the folder of this program)\n"
    "  --jobs N              parallel build jobs (default 8)\n"
    "  --no-video            skip intro.mp4 (quicker)\n"
    "  --no-web              skip web/\n"
    "  --help                this text\n";

constexpr const char* SOURCE_DIR = KESTO_SOURCE_DIR;
constexpr const char* POSTER_TICK = "8000";  // hex: the blob spiral behind the picture and caption
constexpr int POSTER_SCALE = 4;

struct Options {
  std::string song, picture, background, caption, font, title, out = "out/release", build_dir;
  Fit fit = Fit::crop;
  int tolerance = 24;
  int jobs = 8;
  bool dither = false, caption_given = false, title_given = false, video = true, web = true;
};

// A refusal of one input: "make-intro: WHAT: REASON", exit 1.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int parse_int(const std::string& option, const std::string& value, int low, int high) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || v < low || v > high) {
    throw Refusal(option + " " + value + ": not a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high));
  }
  return v;
}

// Returns nullopt after --help.
std::optional<Options> parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t k = 0; k < args.size(); ++k) {
    std::string arg = args[k], value;
    const bool flag = arg == "--dither" || arg == "--no-video" || arg == "--no-web" || arg == "--help";
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else if (!flag) {
      if (k + 1 == args.size()) throw Refusal(arg + " needs a value");
      value = args[++k];
    }
    if (arg == "--help")
      return std::nullopt;
    else if (arg == "--dither")
      o.dither = true;
    else if (arg == "--no-video")
      o.video = false;
    else if (arg == "--no-web")
      o.web = false;
    else if (arg == "--song")
      o.song = value;
    else if (arg == "--picture")
      o.picture = value;
    else if (arg == "--background")
      o.background = value;
    else if (arg == "--caption")
      o.caption = value, o.caption_given = true;
    else if (arg == "--font")
      o.font = value;
    else if (arg == "--title")
      o.title = value, o.title_given = true;
    else if (arg == "--out")
      o.out = value;
    else if (arg == "--build-dir")
      o.build_dir = value;
    else if (arg == "--tolerance")
      o.tolerance = parse_int(arg, value, 0, 255);
    else if (arg == "--jobs")
      o.jobs = parse_int(arg, value, 1, 64);
    else if (arg == "--fit") {
      if (value != "crop" && value != "letterbox") throw Refusal("--fit " + value + ": crop or letterbox");
      o.fit = value == "crop" ? Fit::crop : Fit::letterbox;
    } else {
      throw Refusal("unknown option " + arg + " (make-intro --help)");
    }
  }
  if (o.out.empty()) throw Refusal("--out needs a folder");
  return o;
}

void progress(const std::string& line) {
  std::printf("make-intro: %s\n", line.c_str());
  std::fflush(stdout);
}

std::string minutes(double seconds) {
  const long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// --- The checks: everything in memory, nothing written. ---

struct Song {
  s3m::ConvertedModule converted;
  double seconds = 0;
  double worst_cents = 0;
  std::string worst_instrument;
};

Song check_song(const std::string& path) {
  Song song;
  try {
    s3m::Warnings warnings;
    const s3m::Module module = s3m::read_song(fileio::read_file(path), warnings);
    // The room is checked against the build's own measure below.
    song.converted = s3m::convert_module(module, warnings);
    // The image's own play time: what the page shows for the same song.
    song.seconds = s3m::song_seconds(song.converted.image);
    for (const std::string& w : warnings.items) progress("  " + path + ": warning: " + w);
  } catch (const s3m::ConvertError& e) {
    throw Refusal(path + ": " + e.what());
  }
  for (const s3m::InstrumentRecord& i : song.converted.instruments) {
    if (i.worst_note >= 0 && std::fabs(i.worst_cents) > std::fabs(song.worst_cents)) {
      song.worst_cents = i.worst_cents;
      song.worst_instrument = i.name;
    }
  }
  return song;
}

std::vector<std::uint8_t> check_font(const std::string& font) {
  const std::string settings_path = std::string(SOURCE_DIR) + "/assets/src/glyphs/glyphs.txt";
  if (font.empty()) return fileio::read_file(std::string(SOURCE_DIR) + "/assets/glyphs.hsi");
  glyphsheet::Settings settings;
  std::string error;
  if (!glyphsheet::parse_settings(fileio::read_text_file(settings_path), settings_path, settings, error)) {
    throw Refusal(error);
  }
  settings.font_path = font;
  std::vector<glyphsheet::GlyphBitmap> glyphs;
  if (!glyphsheet::render_letters(settings, glyphs, error)) throw Refusal(error);
  std::vector<std::uint8_t> pixels;
  if (!glyphsheet::build_sheet(glyphs, settings.baseline, settings.padding, pixels, error)) {
    throw Refusal(font + " at pixel size " + std::to_string(settings.pixel_size) + ": " + error);
  }
  return glyphsheet::hsi_image(pixels);
}

// Our caption, as assets/caption.txt holds it (one line).
std::string our_caption() {
  std::string text = fileio::read_text_file(std::string(SOURCE_DIR) + "/assets/caption.txt");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string check_caption(const Options& o, const std::vector<std::uint8_t>& glyph_sheet, int& width) {
  std::string text = o.caption;
  if (!o.caption_given) {
    text = our_caption();
  }
  std::string folded;
  try {
    folded = fold_caption(text);
  } catch (const std::runtime_error& e) {
    throw Refusal("--caption \"" + text + "\": " + e.what());
  }
  width = caption_width(folded, glyph_widths(glyph_sheet));
  if (width > CAPTION_ROOM) {
    throw Refusal("--caption \"" + folded + "\": " + std::to_string(width) + " pixels at its widest spacing, " +
                  std::to_string(width - CAPTION_ROOM) + " pixels too wide for the " + std::to_string(CAPTION_ROOM) +
                  " from column " + std::to_string(CAPTION_START_COLUMN) + (o.font.empty() ? "" : " in " + o.font));
  }
  return folded;
}

struct Picture {
  std::vector<std::uint8_t> stored;
  std::string summary;
};

Picture check_picture(const Options& o) {
  if (o.picture.empty()) {
    return {fileio::read_file(std::string(SOURCE_DIR) + "/assets/background.bin"), "our picture"};
  }
  std::optional<picture::Rgb> background;
  if (!o.background.empty()) {
    background = parse_colour(o.background);
    if (!background) throw Refusal("--background " + o.background + ": not a colour (#RRGGBB or R,G,B)");
  }
  const RgbImage image = read_picture(o.picture);
  if (const std::string problem = check_fit(image, o.fit); !problem.empty()) throw Refusal(o.picture + ": " + problem);
  // A cropped picture's background is judged on what is shown; a
  // letterboxed one's bars take it from the whole picture's border.
  if (!background && o.fit == Fit::letterbox) background = border_colour(image);
  RgbImage fitted = fit_picture(image, o.fit, background.value_or(picture::WHITE));
  if (!background) background = border_colour(fitted);
  ReducedPicture reduced;
  Picture out;
  try {
    reduced = reduce_picture(fitted, {*background, o.tolerance, o.dither});
    out.stored = picture::store_picture(reduced.picture);
  } catch (const picture::PictureError& e) {
    throw Refusal(o.picture + ": " + e.what());
  }
  char text[200];
  std::snprintf(text, sizeof text, "%d x %d, background #%02X%02X%02X on %.1f%% of the pixels, %d drawing colours%s",
                image.width, image.height, background->r, background->g, background->b,
                100.0 * double(reduced.background_pixels) / double(picture::PIXEL_COUNT), reduced.drawing_colours,
                o.dither ? ", dithered" : "");
  out.summary = text;
  if (reduced.background_pixels == 0) {
    progress("  " + o.picture + ": note: no pixel is near the background colour, so the blob spiral stays hidden");
  }
  return out;
}

std::string check_title(const Options& o, const std::string& caption) {
  const std::string title = o.title_given ? o.title : caption;
  if (title.empty() || title.size() > DIZ_COLUMNS) {
    throw Refusal("--title: " + std::to_string(title.size()) + " characters; 1 to " + std::to_string(DIZ_COLUMNS) +
                  " (a FILE_ID.DIZ line)");
  }
  for (std::size_t k = 0; k < title.size(); ++k) {
    const auto b = static_cast<unsigned char>(title[k]);
    if (b < 0x20 || b >= 0x7F) {
      throw Refusal("--title: character " + std::to_string(k + 1) + " is not printable ASCII");
    }
  }
  return title;
}

// Returns what an earlier run recorded there.
std::vector<RecordedFile> check_out_dir(const std::string& out) {
  struct stat info {};
  if (::stat(out.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) throw Refusal("--out " + out + ": not a folder");
  // The folder, or the nearest one above it that exists, must take files.
  fs::path existing = fs::absolute(out);
  while (!fs::exists(existing) && existing.has_parent_path() && existing != existing.parent_path()) {
    existing = existing.parent_path();
  }
  if (!fs::is_directory(existing)) throw Refusal("--out " + out + ": " + existing.string() + " is not a folder");
  if (::access(existing.c_str(), W_OK | X_OK) != 0) {
    throw Refusal("--out " + out + ": cannot write in " + existing.string() + " (" + fileio::system_reason() + ")");
  }
  std::error_code ec;
  const fs::path source = fs::weakly_canonical(SOURCE_DIR, ec);
  const fs::path target = fs::weakly_canonical(fs::absolute(out), ec);
  const auto [s, t] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
  if (s == source.end() && (t == target.end() || (*t != "out" && *t != "build"))) {
    throw Refusal("--out " + out + ": inside the source tree; give a folder elsewhere (or under out/)");
  }
  return read_release_record(out);
}

// The size the program's stored data changes by with other content (the
// module's room shrinks by as much): the picture's bytes, and per caption
// letter its character and the glyph box the program keeps for it.
std::int64_t content_growth(const Picture& picture, const std::string& caption) {
  const auto ours_picture =
      static_cast<std::int64_t>(fs::file_size(std::string(SOURCE_DIR) + "/assets/background.bin"));
  const std::string ours_caption = our_caption();
  constexpr int BYTES_PER_LETTER = 1 + 8;
  return static_cast<std::int64_t>(picture.stored.size()) - ours_picture +
         BYTES_PER_LETTER *
             (static_cast<std::int64_t>(caption.size()) - static_cast<std::int64_t>(ours_caption.size()));
}

std::string default_build_dir(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0);
  return (exe.parent_path().parent_path() / "make-intro").string();
}

void run_step(const std::vector<std::string>& argv, const std::string& log, const std::string& what) {
  if (run_logged(argv, log) != 0) {
    throw std::runtime_error(what + " failed; its output is in " + log);
  }
}

// Paths as "a, b, web/ (12 files)": a folder's files by their count.
std::string listed(const std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, int>> names;
  for (const std::string& path : paths) {
    const std::size_t slash = path.find('/');
    const std::string name = slash == std::string::npos ? path : path.substr(0, slash + 1);
    if (names.empty() || names.back().first != name) names.push_back({name, 0});
    ++names.back().second;
  }
  std::string text;
  for (const auto& [name, count] : names) {
    text += (text.empty() ? "" : ", ") + name;
    if (name.back() == '/') text += " (" + std::to_string(count) + (count == 1 ? " file)" : " files)");
  }
  return text;
}

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A frame enlarged POSTER_SCALE times, nearest neighbour.
RgbImage enlarge(const RgbImage& frame) {
  RgbImage out(frame.width * POSTER_SCALE, frame.height * POSTER_SCALE);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* p = frame.pixel(x / POSTER_SCALE, y / POSTER_SCALE);
      std::copy(p, p + 3, out.pixel(x, y));
    }
  }
  return out;
}

int make(const Options& o, const char* argv0) {
  const int steps = 7 + o.video + o.web;
  int step = 0;
  const auto next = [&](const std::string& what) {
    progress("[" + std::to_string(++step) + "/" + std::to_string(steps) + "] " + what);
  };

  // 1. Every input, in memory.
  next("checking the inputs");
  const std::string song_path = o.song.empty() ? std::string(SOURCE_DIR) + "/assets/src/song.s3m" : o.song;
  const Song song = check_song(song_path);
  progress("  song: " + song_path + ": \"" + plain_ascii(song.converted.title) + "\", " +
           std::to_string(song.converted.channel_count) +
           (song.converted.channel_count == 1 ? " channel, " : " channels, ") + thousands(song.converted.image.size()) +
           "-byte module image, about " + minutes(song.seconds));
  const std::vector<std::uint8_t> glyph_sheet = check_font(o.font);
  int caption_px = 0;
  const std::string caption = check_caption(o, glyph_sheet, caption_px);
  progress("  caption: \"" + caption + "\", " + std::to_string(caption_px) + " of " + std::to_string(CAPTION_ROOM) +
           " pixels at its widest" + (o.font.empty() ? "" : ", glyphs from " + o.font));
  const Picture pic = check_picture(o);
  progress("  picture: " + (o.picture.empty() ? std::string("ours") : o.picture + ": " + pic.summary) + ", " +
           thousands(pic.stored.size()) + " bytes stored");
  const std::string title = check_title(o, caption);
  const std::vector<RecordedFile> earlier = check_out_dir(o.out);
  // INTRO.EXE's room for the module shrinks by what the other content adds;
  // the build below measures it exactly.
  const std::int64_t estimate = std::int64_t{intro_memory::MODULE_IMAGE_ROOM} - content_growth(pic, caption);
  constexpr std::int64_t ALIGNMENT_SLACK = 32;
  if (static_cast<std::int64_t>(song.converted.image.size()) > estimate + ALIGNMENT_SLACK) {
    throw Refusal(song_path + ": its module image of " + thousands(song.converted.image.size()) +
                  " bytes is larger than the about " +
                  thousands(static_cast<std::uint64_t>(std::max<std::int64_t>(estimate, 0))) +
                  " INTRO.EXE has room for with this picture (" + thousands(pic.stored.size()) +
                  " bytes) and caption in conventional memory");
  }

  // 2. The content into the build folder, and INTRO.EXE's exact room.
  const fs::path build = o.build_dir.empty() ? fs::path(default_build_dir(argv0)) : fs::absolute(o.build_dir);
  const fs::path content = build / "content", tree = build / "tree", stage = build / "stage";
  const std::string log = (build / "build.log").string();
  fs::create_directories(build);
  const BuildFolderLock lock(build.string());
  fs::create_directories(content);
  fs::remove_all(stage);
  fs::create_directories(stage);
  {
    fileio::OutputFile truncate(log);
    truncate.commit();
  }
  write_if_changed((content / "module.bin").string(), song.converted.image);
  write_if_changed((content / "background.bin").string(), pic.stored);
  write_if_changed((content / "glyphs.hsi").string(), glyph_sheet);
  write_if_changed((content / "caption.txt").string(), text_bytes(caption + "\n"));
  next("configuring the build in " + tree.string());
  if (!fs::exists(tree / "CMakeCache.txt")) {
    run_step(
        {"cmake", "-S", SOURCE_DIR, "-B", tree.string(), "-DCMAKE_BUILD_TYPE=Release",
         "-DMODULE_IMAGE=" + (content / "module.bin").string(),
         "-DBACKGROUND_PICTURE=" + (content / "background.bin").string(),
         "-DGLYPH_SHEET=" + (content / "glyphs.hsi").string(), "-DCAPTION_TEXT=" + (content / "caption.txt").string()},
        log, "configuring");
  }
  const std::string jobs = std::to_string(o.jobs);
  next("measuring INTRO.EXE's room for the module");
  run_step({"cmake", "--build", tree.string(), "-j" + jobs, "--target", "intro_module_room"}, log,
           "building the program");
  const MeasuredRoom room = read_room_header((tree / "dos/include/module_room.h").string());
  if (song.converted.image.size() > room.module_room) {
    throw Refusal(song_path + ": its module image of " + thousands(song.converted.image.size()) + " bytes is " +
                  thousands(song.converted.image.size() - room.module_room) + " bytes larger than the " +
                  thousands(room.module_room) + " INTRO.EXE has room for with this content (DOS gives a program " +
                  thousands(room.dos_block) + " bytes; the program besides its module needs " +
                  thousands(room.besides_module) + ")");
  }

  // 3. The programs with the content.
  next("building INTRO.EXE and intro-render");
  std::vector<std::string> targets = {"intro_exe", "intro-render"};
  if (o.video) targets.push_back("intro_video");
  std::vector<std::string> build_argv = {"cmake", "--build", tree.string(), "-j" + jobs, "--target"};
  build_argv.insert(build_argv.end(), targets.begin(), targets.end());
  run_step(build_argv, log, "building");
  const fs::path bin = tree / "bin";
  const bool web = o.web && fs::exists(tree / "web-build-sources.cmake");
  if (o.web && !web) progress("  no web page: emcmake was not found when the build was configured");
  if (web) {
    next("building the web page");
    run_step({"cmake", "--build", tree.string(), "-j" + jobs, "--target", "web_page"}, log, "building the web page");
  }

  // 4. The renders.
  next(o.video ? "rendering intro.mp4 and the poster" : "rendering the poster");
  std::vector<std::string> render = {(bin / "intro-render").string(), "--out", (stage / "frames").string(), "--frames",
                                     POSTER_TICK};
  if (o.video) render.insert(render.end(), {"--video", (stage / "intro.mp4").string()});
  run_step(render, log, "intro-render");
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(stage / "frames")) {
    if (entry.path().extension() == ".png") frames.push_back(entry.path());
  }
  if (frames.size() != 1) throw std::runtime_error("intro-render wrote no poster frame; see " + log);
  fileio::write_rgb_png((stage / "poster.png").string(), enlarge(fileio::read_png_rgb(frames[0].string())));

  // 5. The release files, then everything into the release folder.
  next("writing FILE_ID.DIZ, README.TXT and the archive");
  const std::vector<std::uint8_t> exe = fileio::read_file((bin / "INTRO.EXE").string());
  ReleaseFacts facts;
  facts.title = title;
  facts.song_title = song.converted.title;
  facts.memory_alone_bytes = room.besides_module + static_cast<std::uint32_t>(song.converted.image.size());
  facts.memory_bytes = facts.memory_alone_bytes - room.placed;
  facts.card_kb = 256u * (song.converted.dram_needed == 0 ? 1u : song.converted.dram_needed);
  facts.song_seconds = song.seconds;
  facts.exe_bytes = static_cast<std::uint32_t>(exe.size());
  const std::string diz = file_id_diz(facts), readme = readme_txt(facts), zip_name = archive_name(title);
  write_zip((stage / zip_name).string(),
            {{"INTRO.EXE", exe}, {"FILE_ID.DIZ", text_bytes(diz)}, {"README.TXT", text_bytes(readme)}});
  fileio::write_text_file((stage / "FILE_ID.DIZ").string(), diz);
  fileio::write_text_file((stage / "README.TXT").string(), readme);

  next("writing the release into " + o.out);
  const fs::path out = o.out;
  std::vector<ReleaseFile> files;
  for (const std::string& name : std::vector<std::string>{"FILE_ID.DIZ", "README.TXT", zip_name, "poster.png"}) {
    files.push_back({name, stage / name});
  }
  files.push_back({"INTRO.EXE", bin / "INTRO.EXE"});
  if (o.video) files.push_back({"intro.mp4", stage / "intro.mp4"});
  if (web) {
    const std::vector<ReleaseFile> page = staged_tree(tree / "web", "web");
    files.insert(files.end(), page.begin(), page.end());
  }
  const ReleaseUpdate update = write_release(out, files, earlier);
  if (!update.removed.empty()) progress("  removed from the earlier release: " + listed(update.removed));
  for (const std::string& path : update.kept) {
    progress("  kept " + (out / path).string() + ": changed since an earlier make-intro run wrote it");
  }

  const auto size_of = [&](const char* name) { return thousands(fs::file_size(out / name)) + " bytes"; };
  progress("done: " + o.out);
  progress("  INTRO.EXE " + size_of("INTRO.EXE") + ", " + zip_name + " " + thousands(fs::file_size(out / zip_name)) +
           " bytes" + (o.video ? ", intro.mp4 " + size_of("intro.mp4") : std::string()));
  progress("  memory: " + thousands(facts.memory_bytes) + " bytes of conventional memory with extended memory, " +
           thousands(facts.memory_alone_bytes) + " without (" +
           thousands(room.module_room - song.converted.image.size()) + " to spare); card memory " +
           std::to_string(facts.card_kb) + " KB");
  char pitch[64];
  std::snprintf(pitch, sizeof pitch, "worst pitch error %+.1f cents", song.worst_cents);
  progress("  song: about " + minutes(song.seconds) + "; " + pitch +
           (song.worst_instrument.empty() ? "" : " (" + plain_ascii(song.worst_instrument) + ")"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::optional<Options> options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    return make(*options, argv[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-intro: %s\n", e.what());
    return 1;
  }
}
