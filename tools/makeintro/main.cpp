// make-intro: an intro of your own song, picture, words and font, built as
// the same program into a release folder. Every input is checked before
// anything is written; the program is built in a build folder of its own
// (never in the tree it comes from).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "background_picture.h"
#include "caption_rule.h"
#include "child_process.h"
#include "content_build.h"
#include "convert.h"
#include "folders.h"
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
#include "s3m_read.h"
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
    "  --song FILE.s3m       the music (default: our song)\n"
    "  --picture FILE        a PNG or JPEG of any size, fitted into 320 x 200 and\n"
    "                        reduced to 12 drawing colours plus the background\n"
    "  --fit crop|letterbox  fill the frame and cut the overhang (default), or fit\n"
    "                        inside it with bars of the background colour\n"
    "  --background COLOUR   the colour that becomes the background the blob spiral\n"
    "                        shows through: #RRGGBB or R,G,B (default: the most\n"
    "                        common colour of the picture's border)\n"
    "  --tolerance N         per-component difference still counted as the\n"
    "                        background, 0..255 (default 24)\n"
    "  --dither              dither the picture's colours (default: none; a flag\n"
    "                        such as this one takes no value)\n"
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
    "  --check               read and check every input and say what the release\n"
    "                        would be; nothing is built or written\n"
    "  --help                this text\n";

constexpr const char* SOURCE_DIR = KESTO_SOURCE_DIR;
constexpr const char* POSTER_TICK = "8000";  // hex: the blob spiral behind the picture and caption
constexpr int POSTER_SCALE = 4;

struct Options {
  std::string song, picture, background, caption, font, title, out = "out/release", build_dir;
  Fit fit = Fit::crop;
  int tolerance = 24;
  int jobs = 8;
  bool dither = false, caption_given = false, title_given = false, video = true, web = true, check = false;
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
  if (value.empty() || used != value.size() || v < low || v > high) {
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
    const auto eq = arg.find('=');
    const bool joined = eq != std::string::npos && arg.rfind("--", 0) == 0;
    if (joined) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    // A flag is on when given and off when left out; it takes no value, so
    // that "--dither=no" cannot be read as yes.
    const bool flag =
        arg == "--dither" || arg == "--no-video" || arg == "--no-web" || arg == "--check" || arg == "--help";
    if (flag && joined) throw Refusal(arg + "=" + value + ": " + arg + " takes no value (leave it out for no)");
    if (!flag && !joined) {
      if (k + 1 == args.size()) throw Refusal(arg + " needs a value");
      value = args[++k];
    }
    // Only words may be empty (and are then checked as words).
    const bool text = arg == "--caption" || arg == "--title";
    if (!flag && !text && value.empty()) throw Refusal(arg + " needs a value, got an empty one");
    if (arg == "--help")
      return std::nullopt;
    else if (arg == "--dither")
      o.dither = true;
    else if (arg == "--no-video")
      o.video = false;
    else if (arg == "--no-web")
      o.web = false;
    else if (arg == "--check")
      o.check = true;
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
  return o;
}

// `text` as a terminal shows it safely on one line: control characters (a
// newline, an ESC, their UTF-8 forms of U+0080 to U+009F) as \xNN.
std::string shown(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    const bool c1 = c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0 &&
                    static_cast<unsigned char>(text[k + 1]) >= 0x80;
    if (c < 0x20 || c == 0x7F || c1) {
      const int count = c1 ? 2 : 1;
      for (int n = 0; n < count; ++n) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[k + n]));
        out += escape;
      }
      k += count - 1;
    } else {
      out += text[k];
    }
  }
  return out;
}

void progress(const std::string& line) {
  std::printf("make-intro: %s\n", shown(line).c_str());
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

// Converted for the room INTRO.EXE has with the rest of the content, as
// s3mconv converts for it (with our content the same room and the same bytes).
Song check_song(const std::string& path, std::int64_t room, const std::string& room_detail) {
  Song song;
  try {
    s3m::Warnings warnings;
    const s3m::Module module = s3m::read_s3m(fileio::read_file(path), warnings);
    s3m::ConvertOptions options;
    options.image_room = static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
    options.room_detail = room_detail;
    song.converted = s3m::convert_module(module, warnings, options);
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
  std::string title = o.title_given ? o.title : caption;
  // Blanks at either end are no part of a title (nor shown on the DIZ's line).
  title.erase(0, title.find_first_not_of(' '));
  title.erase(title.find_last_not_of(' ') + 1);
  if (o.title_given && !o.title.empty() &&
      std::none_of(title.begin(), title.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    throw Refusal("--title \"" + o.title + "\": has no letter or digit to name the release by");
  }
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

// Every input read and checked, in memory; the folders checked, nothing
// written.
struct Checked {
  std::string song_path;
  Song song;
  std::vector<std::uint8_t> glyph_sheet;
  std::string caption;
  Picture pic;
  std::string title, zip_name;
  fs::path build;
  std::int64_t room = 0;
};

Checked check_inputs(const Options& o, const char* argv0) {
  Checked c;
  c.glyph_sheet = check_font(o.font);
  int caption_px = 0;
  c.caption = check_caption(o, c.glyph_sheet, caption_px);
  progress("  caption: \"" + c.caption + "\", " + std::to_string(caption_px) + " of " + std::to_string(CAPTION_ROOM) +
           " pixels at its widest" + (o.font.empty() ? "" : ", glyphs from " + o.font));
  c.pic = check_picture(o);
  progress("  picture: " + (o.picture.empty() ? std::string("ours") : o.picture + ": " + c.pic.summary) + ", " +
           thousands(c.pic.stored.size()) + " bytes stored");
  // INTRO.EXE's room for the module shrinks by what the other content adds.
  c.room = std::int64_t{intro_memory::MODULE_IMAGE_ROOM} - content_growth(c.pic, c.caption);
  c.song_path = o.song.empty() ? std::string(SOURCE_DIR) + "/assets/src/song.s3m" : o.song;
  const std::string room_detail = " in INTRO.EXE with this picture (" + thousands(c.pic.stored.size()) +
                                  " bytes) and caption (DOS gives a program " +
                                  thousands(intro_memory::DOS_BLOCK_BYTES) + " bytes of conventional memory)";
  c.song = check_song(c.song_path, c.room, room_detail);
  const std::size_t image = c.song.converted.image.size();
  progress("  song: " + c.song_path + ": \"" + plain_ascii(c.song.converted.title) + "\", " +
           std::to_string(c.song.converted.channel_count) +
           (c.song.converted.channel_count == 1 ? " channel, " : " channels, ") + thousands(image) +
           "-byte module image of the " + thousands(static_cast<std::uint64_t>(std::max<std::int64_t>(c.room, 0))) +
           " INTRO.EXE has room for (" + thousands(static_cast<std::uint64_t>(c.room) - image) +
           " to spare), about " + minutes(c.song.seconds));
  c.title = check_title(o, c.caption);
  c.zip_name = archive_name(c.title);
  c.build = o.build_dir.empty() ? fs::path(default_build_dir(argv0)) : fs::absolute(o.build_dir);
  check_folders(o.out, c.build, SOURCE_DIR);
  std::vector<std::string> planned = {"FILE_ID.DIZ", "README.TXT", c.zip_name, "poster.png", "INTRO.EXE"};
  if (o.video) planned.push_back("intro.mp4");
  refuse_replacing_others(o.out, planned, read_release_record(o.out));
  progress("  title: \"" + c.title + "\", archive " + c.zip_name + ", into " + o.out);
  return c;
}

int check_only(const Options& o, const char* argv0) {
  progress("checking the inputs (--check: nothing is built or written)");
  check_inputs(o, argv0);
  progress("the release can be made");
  return 0;
}

int make(const Options& o, const char* argv0) {
  const int steps = 7 + o.video + o.web;
  int step = 0;
  const auto next = [&](const std::string& what) {
    throw_if_stopped();
    progress("[" + std::to_string(++step) + "/" + std::to_string(steps) + "] " + what);
  };

  // 1. Every input, in memory.
  next("checking the inputs");
  const Checked checked = check_inputs(o, argv0);
  const Song& song = checked.song;
  const std::string& song_path = checked.song_path;
  const std::vector<std::uint8_t>& glyph_sheet = checked.glyph_sheet;
  const std::string& caption = checked.caption;
  const Picture& pic = checked.pic;
  const std::string& title = checked.title;
  const std::string& zip_name = checked.zip_name;
  const fs::path& build = checked.build;

  // 2. The content into the build folder, and INTRO.EXE's exact room. Both
  // folders are held from here on; the release folder's record is read
  // again under its lock.
  const fs::path content = build / "content", tree = build / "tree", stage = build / "stage";
  const std::string log = (build / "build.log").string();
  claim_build_folder(build);
  const FolderLock build_lock(build, "build folder", "--build-dir");
  const FolderLock out_lock(o.out, "release folder", "--out");
  struct LeaveNoEmptyFolder {
    fs::path folder;
    bool made;
    ~LeaveNoEmptyFolder() {
      std::error_code ec;
      if (made && fs::is_empty(folder, ec)) fs::remove(folder, ec);
    }
  } leave_no_empty_folder{fs::path(o.out), out_lock.created()};
  const std::vector<RecordedFile> earlier = read_release_record(o.out);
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
  const std::string diz = file_id_diz(facts), readme = readme_txt(facts);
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
  const ReleaseUpdate update = write_release(out, files, earlier, throw_if_stopped);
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
  catch_stop_signals();
  try {
    const std::optional<Options> options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    return options->check ? check_only(*options, argv[0]) : make(*options, argv[0]);
  } catch (const Stopped& e) {
    // Its programs have ended and its folders are given back: now it ends
    // as the signal would have ended it.
    std::fprintf(stderr, "make-intro: %s; the release folder is as it was\n", e.what());
    std::signal(e.signal, SIG_DFL);
    std::raise(e.signal);
    return 128 + e.signal;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-intro: %s\n", shown(e.what()).c_str());
    return 1;
  }
}
