// make-intro: an intro of your own song, picture, words and font: the
// prebuilt program with a content block of them behind it, written into a
// release folder with its poster, video, page and texts. Nothing is compiled;
// every input is checked before anything is written, and what takes time
// (the video) is kept in a build folder of its own and made again only when
// the content changed.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "background_picture.h"
#include "caption_rule.h"
#include "child_process.h"
#include "frame_cost.h"
#include "convert.h"
#include "folders.h"
#include "hsi.h"
#include "intro_room.h"
#include "kit.h"
#include "module_room.h"
#include "picture_error.h"
#include "picture_fit.h"
#include "picture_input.h"
#include "picture_reduce.h"
#include "poster_moment.h"
#include "preview.h"
#include "release_folder.h"
#include "release_length.h"
#include "release_render.h"
#include "release_text.h"
#include "release_zip.h"
#include "render.h"
#include "s3m_read.h"
#include "song_read.h"
#include "settings.h"
#include "sheet.h"
#include "song_length.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/contentblock/memory_fit.h"
#include "tools/contentblock/running_length.h"
#include "tools/fileio/dos_load.h"
#include "tools/fileio/files.h"
#include "tools/fileio/thousands.h"

namespace fs = std::filesystem;
using namespace makeintro;
using fileio::thousands;

namespace {

constexpr const char* USAGE =
    "usage: make-intro [OPTIONS]\n"
    "Makes INTRO.EXE with your content and writes a release into the --out folder:\n"
    "INTRO.EXE, intro.mp4, poster.png, web/, FILE_ID.DIZ, README.TXT and NAME.ZIP.\n"
    "Every input is checked first; on any problem nothing is written.\n"
    "\n"
    "  --song FILE           the music, S3M or MOD (default: our song)\n"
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
    "  --title TEXT          the release's title (default: the caption), in any\n"
    "                        script: the page shows it as given, the DOS texts and\n"
    "                        INTRO.EXE in plain letters (Caf\xc3\xa9 as Cafe)\n"
    "  --author NAME         who made it: FILE_ID.DIZ, README.TXT, the page and the\n"
    "  --group NAME          text INTRO.EXE carries credit them\n"
    "  --year YEAR           the release's year (default: this year)\n"
    "  --length song|intro|SECONDS  how long the intro runs: to the song's end\n"
    "                        (at most 10 minutes) and a 3 s fade-out, our 32 s\n"
    "                        timeline, or that many seconds and the fade-out\n"
    "                        (default: song with --song, else intro)\n"
    "  --out DIR             the release folder (default: out/release); what an\n"
    "                        earlier run wrote there and this one does not is removed\n"
    "  --build-dir DIR       make-intro's build folder, where the video is kept for\n"
    "                        the next run (default: make-intro/ beside the folder\n"
    "                        of this program; installed, ~/.cache/make-intro)\n"
    "  --video-format F      intro.mp4 as upload (1920 x 1080 at 60 a second, the\n"
    "                        picture at 4:3 between bars; the default) or native\n"
    "                        (one picture per retrace, 70 a second, 1280 x 800)\n"
    "  --no-video            skip intro.mp4 (quicker)\n"
    "  --no-web              skip web/\n"
    "  --check               read and check every input and say what the release\n"
    "                        would be; nothing is built or written\n"
    "  --preview FILE.png    write a contact sheet of the intro (a moment of each\n"
    "                        phase and caption) and nothing else\n"
    "  --help                this text\n";

constexpr const char* SOURCE_DIR = KESTO_SOURCE_DIR;

struct Options {
  std::string song, picture, background, caption, font, title, author, group, out = "out/release", build_dir, length,
      preview;
  std::string video_format = "upload";  // intro-render's --video-format
  Fit fit = Fit::crop;
  int tolerance = 24;
  int year = 0;  // 0: this year
  bool dither = false, caption_given = false, title_given = false, author_given = false, group_given = false,
       year_given = false, video = true, web = true, check = false;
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
    const bool text = arg == "--caption" || arg == "--title" || arg == "--author" || arg == "--group";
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
    else if (arg == "--video-format") {
      if (value != "upload" && value != "native") throw Refusal("--video-format " + value + ": upload or native");
      o.video_format = value;
    } else if (arg == "--song")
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
    else if (arg == "--author")
      o.author = value, o.author_given = true;
    else if (arg == "--group")
      o.group = value, o.group_given = true;
    else if (arg == "--year")
      o.year = parse_int(arg, value, 1000, 9999), o.year_given = true;
    else if (arg == "--out")
      o.out = value;
    else if (arg == "--build-dir")
      o.build_dir = value;
    else if (arg == "--length")
      o.length = value;
    else if (arg == "--preview")
      o.preview = value;
    else if (arg == "--tolerance")
      o.tolerance = parse_int(arg, value, 0, 255);
    else if (arg == "--fit") {
      if (value != "crop" && value != "letterbox") throw Refusal("--fit " + value + ": crop or letterbox");
      o.fit = value == "crop" ? Fit::crop : Fit::letterbox;
    } else {
      throw Refusal("unknown option " + arg + " (make-intro --help)");
    }
  }
  if (o.check && !o.preview.empty()) throw Refusal("--check and --preview: --check writes nothing; give one of them");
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
    const s3m::Module module = s3m::read_song(fileio::read_file(path, {s3m::SONG_FILE_BYTES, s3m::SONG_FILE}), warnings);
    s3m::ConvertOptions options;
    options.image_room = static_cast<std::size_t>(std::max<std::int64_t>(room, 0));
    options.room_detail = room_detail;
    song.converted = s3m::convert_module(module, warnings, options);
    // The image's own play time: what the page shows for the same song.
    song.seconds = s3m::song_seconds(song.converted.image);
    for (const std::string& w : warnings.plain) progress("  " + path + ": warning: " + w);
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

std::vector<std::uint8_t> check_font(const std::string& font, const Kit& kit, const contentblock::Content& ours) {
  const std::string settings_path = kit.glyph_settings.string();
  if (font.empty()) return ours.glyph_sheet;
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

std::string check_caption(const Options& o, const std::vector<std::uint8_t>& glyph_sheet,
                          const contentblock::Content& ours, int& width) {
  const std::string text = o.caption_given ? o.caption : ours.captions.at(0);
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

Picture check_picture(const Options& o, const contentblock::Content& ours, bool quiet = false) {
  if (o.picture.empty()) return {ours.picture, "our picture"};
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
  if (reduced.background_pixels == 0 && !quiet) {
    progress("  " + o.picture + ": note: no pixel is near the background colour, so the blob spiral stays hidden");
  }
  return out;
}

// A name as given (UTF-8) and as DOS shows it.
struct Name {
  std::string given, dos;
};

// --title, --author or --group: UTF-8 without control characters, with a
// letter or digit DOS can show, at most `columns` wide both as given and in
// DOS's plain letters. What DOS cannot show is left out of the DOS texts,
// with a note.
Name check_name(const std::string& option, const std::string& value, std::size_t columns, const char* purpose) {
  std::string text = value;
  // Blanks at either end are no part of a name (nor shown on the DIZ's line).
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  if (const std::size_t bad = bad_utf8_at(text); bad != std::string::npos) {
    throw Refusal(option + ": byte " + std::to_string(bad + 1) +
                  " is a control character or not UTF-8 (give the text in UTF-8, as a terminal types it)");
  }
  const DosText dos = dos_text(text);
  std::string dropped;
  for (const std::string& c : dos.dropped) dropped += (dropped.empty() ? "" : " ") + c;
  if (!value.empty() &&
      std::none_of(dos.text.begin(), dos.text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    throw Refusal(option + " \"" + value + "\": has no letter or digit " + purpose +
                  (dropped.empty() ? "" : " in DOS's letters (" + dropped + " have no plain form there)"));
  }
  const std::size_t length = utf8_length(text);
  if (length == 0 || length > columns || dos.text.size() > columns) {
    throw Refusal(option + ": " + std::to_string(length) + " characters" +
                  (dos.text.size() != length && length <= columns
                       ? ", " + std::to_string(dos.text.size()) + " in DOS's plain letters"
                       : "") +
                  "; 1 to " + std::to_string(columns) + (columns == DIZ_COLUMNS ? " (a FILE_ID.DIZ line)" : ""));
  }
  if (!dropped.empty()) {
    progress("  " + option + ": note: " + dropped + (dos.dropped.size() == 1 ? " has" : " have") +
             " no plain-letter form; FILE_ID.DIZ, README.TXT and INTRO.EXE leave " +
             (dos.dropped.size() == 1 ? "it" : "them") + " out (the page keeps " +
             (dos.dropped.size() == 1 ? "it" : "them") + ")");
  }
  return {text, dos.text};
}

// The longest author or group name: the two with "by ", " / " and the year
// still fit the DIZ's two credit lines.
constexpr std::size_t NAME_COLUMNS = 36;

int this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// What INTRO.EXE places in conventional memory besides its module, of the
// content (without extended memory): the picture, the glyph sheet and the
// blob sprite, each rounded to 16 bytes as placed.
std::int64_t other_content_bytes(const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& glyphs,
                                 const std::vector<std::uint8_t>& sprite) {
  const auto placed = [](const std::vector<std::uint8_t>& piece) {
    return static_cast<std::int64_t>((piece.size() + 15) / 16 * 16);
  };
  return placed(picture) + placed(glyphs) + placed(sprite);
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

// Every input read and checked, in memory; the folders checked, nothing
// written.
struct Checked {
  std::string song_path;
  Song song;
  std::vector<std::uint8_t> glyph_sheet;
  std::string caption;
  Picture pic;
  Name title, author, group;
  int year = 0;
  std::string zip_name;
  // The song's name: its file's title, or the file's name when it has none.
  Name song_name;
  fs::path build;
  std::int64_t room = 0, growth = 0;
  contentblock::MemoryNeed need{};
  framecost::FrameCost frame{};
  int caption_columns = 0;
  intro::block::Settings settings{};
  double running_seconds = 0;
  std::uint32_t memory_with_copies = 0;  // conventional memory that holds the decoded picture too
};

// The DIZ lines the credit takes.
std::size_t credit_lines(const Checked& c) {
  ReleaseFacts f;
  f.author = c.author.dos, f.group = c.group.dos, f.year = c.year;
  return diz_credit_lines(f).size();
}

// Where the picture, decoded every frame (no room for its decoded copy),
// misses retraces at cycles=fixed 10000: the setting it needs then, and what
// would hold them.
std::string frame_note(const Options& o, const Checked& c, const contentblock::Content& ours) {
  constexpr int USUAL = 10000;  // what a 386DX-40 gives
  if (c.frame.cycles_decoding <= USUAL) return "";
  std::string help;
  if (o.dither) {
    Options plain = o;
    plain.dither = false;
    const int cycles = framecost::frame_cost(check_picture(plain, ours, true).stored, c.caption_columns).cycles_decoding;
    help = "; without --dither it would need " + std::to_string(cycles);
  }
  return "note: at cycles=fixed " + std::to_string(USUAL) +
         " the picture misses retraces where it is decoded every frame (without extended memory and with less than " +
         thousands(c.memory_with_copies) + " bytes of conventional memory); it needs cycles=fixed " +
         std::to_string(c.frame.cycles_decoding) + " there" + help +
         ". A picture of larger areas of one colour (less detail, less noise) decodes faster";
}

Checked check_inputs(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  Checked c;
  c.glyph_sheet = check_font(o.font, kit, ours);
  int caption_px = 0;
  c.caption = check_caption(o, c.glyph_sheet, ours, caption_px);
  progress("  caption: \"" + c.caption + "\", " + std::to_string(caption_px) + " of " + std::to_string(CAPTION_ROOM) +
           " pixels at its widest" + (o.font.empty() ? "" : ", glyphs from " + o.font));
  c.pic = check_picture(o, ours);
  progress("  picture: " + (o.picture.empty() ? std::string("ours") : o.picture + ": " + c.pic.summary) + ", " +
           thousands(c.pic.stored.size()) + " bytes stored");
  int caption_columns = 0;
  const std::array<int, 26> widths = glyph_widths(c.glyph_sheet);
  for (const char ch : c.caption) caption_columns += ch == ' ' ? 0 : widths[static_cast<std::size_t>(ch - 'a')];
  c.caption_columns = caption_columns;
  c.frame = framecost::frame_cost(c.pic.stored, caption_columns);
  progress("  " + framecost::summary(c.frame));
  // INTRO.EXE's room for the module (s3mconv's, beside our content) shrinks
  // by what the other content adds.
  c.growth = other_content_bytes(c.pic.stored, c.glyph_sheet, ours.blob_sprite) -
             other_content_bytes(ours.picture, ours.glyph_sheet, ours.blob_sprite);
  c.room = static_cast<std::int64_t>(s3m::intro_room().image_room) - c.growth;
  c.song_path = o.song.empty() ? kit.song.string() : o.song;
  const std::string room_detail = " in INTRO.EXE with this picture (" + thousands(c.pic.stored.size()) +
                                  " bytes) and glyph sheet (" + thousands(c.glyph_sheet.size()) +
                                  " bytes) in conventional memory (DOS gives a program " +
                                  thousands(intro_memory::DOS_BLOCK_BYTES) + " bytes)";
  c.song = check_song(c.song_path, c.room, room_detail);
  const std::string song_title = plain_ascii(c.song.converted.title);
  if (song_title.empty()) {
    const std::string stem = fs::path(c.song_path).stem().string();
    c.song_name = {bad_utf8_at(stem) == std::string::npos ? stem : dos_text(stem).text, dos_text(stem).text};
  } else {
    c.song_name = {song_title, song_title};
  }
  const std::size_t image = c.song.converted.image.size();
  progress("  song: " + c.song_path + ": \"" + c.song_name.given + "\"" + (song_title.empty() ? " (its file's name)" : "") + ", " +
           std::to_string(c.song.converted.channel_count) +
           (c.song.converted.channel_count == 1 ? " channel, " : " channels, ") + thousands(image) +
           "-byte module image of the " + thousands(static_cast<std::uint64_t>(std::max<std::int64_t>(c.room, 0))) +
           " INTRO.EXE has room for (" + thousands(static_cast<std::uint64_t>(c.room) - image) +
           " to spare), about " + minutes(c.song.seconds));
  // With extended memory the content and the buffers go there; without,
  // they follow the program.
  c.need = contentblock::memory_need(static_cast<std::uint32_t>(image),
                                     static_cast<std::uint32_t>(other_content_bytes(c.pic.stored, c.glyph_sheet,
                                                                                    ours.blob_sprite)));
  progress("  " + contentblock::memory_note(c.need));
  const std::optional<std::uint32_t> program_bytes = fileio::dos_load_bytes(fileio::read_file(kit.program.string()));
  if (!program_bytes) throw std::runtime_error(kit.program.string() + ": not an MZ executable");
  c.memory_with_copies = *program_bytes + c.need.content_bytes + framecost::copies_bytes();
  if (const std::string note = frame_note(o, c, ours); !note.empty()) progress("  " + note);
  const std::vector<std::uint8_t>& module = o.song.empty() ? ours.module : c.song.converted.image;
  try {
    c.settings = running_length(o.length, !o.song.empty(), ours.settings, module);
  } catch (const std::invalid_argument& e) {
    throw Refusal(e.what());
  }
  c.running_seconds = contentblock::running_seconds(c.settings, module);
  progress("  length: " + length_words(c.settings, c.song.seconds, c.running_seconds));
  c.title = check_name("--title", o.title_given ? o.title : c.caption, DIZ_COLUMNS, "to name the release by");
  if (o.author_given) c.author = check_name("--author", o.author, NAME_COLUMNS, "to credit");
  if (o.group_given) c.group = check_name("--group", o.group, NAME_COLUMNS, "to credit");
  c.year = o.year_given ? o.year : this_year();
  if (const std::size_t lines = credit_lines(c); lines > 2) {
    throw Refusal("--author and --group: \"" + credit_line(c.author.dos, c.group.dos, c.year) + "\" takes " +
                  std::to_string(lines) + " FILE_ID.DIZ lines of " + std::to_string(DIZ_COLUMNS) + "; 2 at most");
  }
  c.zip_name = archive_name(c.title.dos);
  c.build = o.build_dir.empty() ? kit.build_dir : fs::absolute(o.build_dir);
  if (!o.preview.empty()) {
    // A preview writes no release: its file alone.
    for (const std::string& input : {o.song, o.picture, o.font}) {
      if (!input.empty()) fileio::refuse_output_over_input(input, o.preview);
    }
    return c;
  }
  check_folders(o.out, c.build, kit.tree);
  std::vector<std::string> planned = {"FILE_ID.DIZ", "README.TXT", c.zip_name, "poster.png", "INTRO.EXE"};
  if (o.video) planned.push_back("intro.mp4");
  if (o.web && fs::is_directory(kit.page)) {
    for (const ReleaseFile& f : page_files(kit, {})) planned.push_back(f.path);
  }
  refuse_replacing_others(o.out, planned, read_release_record(o.out));
  progress("  title: \"" + c.title.given + "\"" +
           (c.title.dos != c.title.given ? " (\"" + c.title.dos + "\" in the DOS texts)" : "") +
           (c.author.given.empty() && c.group.given.empty()
                ? ""
                : ", " + credit_line(c.author.given, c.group.given, c.year)) +
           ", archive " + c.zip_name + ", into " + o.out);
  return c;
}

// A release with anything of one's own in it, content or credit, is theirs;
// of our content alone it is ours, name and all.
bool own_release(const Options& o) {
  return !o.song.empty() || !o.picture.empty() || !o.font.empty() || o.caption_given || o.title_given ||
         o.author_given || o.group_given || o.year_given;
}

// Who our own release credits, as the text our INTRO.EXE carries says.
constexpr const char* OUR_GROUP = "the realmode crew";
constexpr int OUR_YEAR = 2026;

// What the texts say of the release: its title, credit and song.
ReleaseFacts release_facts(const Options& o, const Checked& c) {
  ReleaseFacts f;
  f.title = c.title.dos;
  f.song_title = c.song_name.dos;
  if (own_release(o)) {
    f.author = c.author.dos, f.group = c.group.dos, f.year = c.year;
  } else {
    f.group = OUR_GROUP, f.year = OUR_YEAR;
  }
  return f;
}

// The release's content: ours, with every piece given in its place; a
// release of one's own has its title (the page's), ends by printing it and
// carries its credit.
contentblock::Content release_content(const Options& o, const Checked& c, const contentblock::Content& ours) {
  contentblock::Content content = ours;
  if (!o.song.empty()) content.module = c.song.converted.image;
  content.picture = c.pic.stored;
  content.glyph_sheet = c.glyph_sheet;
  if (o.caption_given) content.captions = {c.caption};
  if (own_release(o)) {
    content.title = c.title.dos;
    content.exit_line = c.title.dos;
    content.credits = credits_text(release_facts(o, c));
  }
  content.settings = c.settings;
  return content;
}

int check_only(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  progress("checking the inputs (--check: nothing is built or written)");
  check_inputs(o, kit, ours);
  progress("the release can be made");
  return 0;
}

// A folder of its own under the system's temporary folder, removed with
// everything in it.
struct TemporaryFolder {
  fs::path path;
  TemporaryFolder() {
    std::string name = (fs::temp_directory_path() / "make-intro-preview-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error(name + ": cannot make a temporary folder");
    path = name;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

int preview_only(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  progress("[1/3] checking the inputs (--preview: only " + o.preview + " is written)");
  const Checked c = check_inputs(o, kit, ours);
  progress("[2/3] rendering the intro's moments");
  const contentblock::Content content = release_content(o, c, ours);
  const std::vector<std::uint8_t> program = fileio::read_file(kit.program.string());
  const TemporaryFolder work;
  const fs::path exe = work.path / "INTRO.EXE";
  fileio::write_file(exe.string(), contentblock::release_executable(program, contentblock::write_block(content),
                                                                    kit.program.string()));
  const std::vector<Moment> moments = preview_moments(content);
  throw_if_stopped();
  progress("[3/3] writing the contact sheet");
  write_preview(kit, exe, moments, work.path, o.preview);
  progress("done: " + o.preview + ", " + std::to_string(moments.size()) + " moments:");
  for (const Moment& m : moments) {
    intro::block::Settings at = content.settings;
    at.end_tick = m.tick, at.fade_out_ticks = 0;
    char tick[16];
    std::snprintf(tick, sizeof tick, "%05Xh", static_cast<unsigned>(m.tick));
    progress(std::string("  ") + tick + " at " + minutes(contentblock::running_seconds(at, content.module)) + ": " +
             m.what);
  }
  return 0;
}

int make(const Options& o, const Kit& kit, const contentblock::Content& ours) {
  std::error_code ec;
  const bool web = o.web && fs::is_directory(kit.page, ec);
  const int steps = 5 + web;
  int step = 0;
  const auto next = [&](const std::string& what) {
    throw_if_stopped();
    progress("[" + std::to_string(++step) + "/" + std::to_string(steps) + "] " + what);
  };

  next("checking the inputs");
  const Checked c = check_inputs(o, kit, ours);

  // From here on both folders are held; the release folder's record is read
  // again under its lock.
  claim_build_folder(c.build);
  const FolderLock build_lock(c.build, "build folder", "--build-dir");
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

  next("writing INTRO.EXE with the content block");
  const contentblock::Content content = release_content(o, c, ours);
  const std::vector<std::uint8_t> block = contentblock::write_block(content);
  const std::vector<std::uint8_t> program = fileio::read_file(kit.program.string());
  const std::vector<std::uint8_t> exe = contentblock::release_executable(program, block, kit.program.string());
  const fs::path stage = c.build / "stage";
  fs::remove_all(stage);
  fs::create_directories(stage);
  fileio::write_file((stage / "INTRO.EXE").string(), exe);

  next(o.video ? "rendering the poster and intro.mp4" : "rendering the poster");
  const Renders renders =
      render_release(kit, c.build, stage / "INTRO.EXE", poster_tick(content), o.video, o.video_format);
  if (renders.video_reused) progress("  intro.mp4: the content is unchanged, so is the video");

  next("writing FILE_ID.DIZ, README.TXT and the archive");
  ReleaseFacts facts = release_facts(o, c);
  const std::optional<std::uint32_t> load_bytes = fileio::dos_load_bytes(exe);
  if (!load_bytes) throw std::runtime_error(kit.program.string() + ": not an MZ executable");
  facts.memory_bytes = *load_bytes;
  facts.memory_alone_bytes = facts.memory_bytes + c.need.content_bytes;
  facts.card_kb = 256u * (c.song.converted.dram_needed == 0 ? 1u : c.song.converted.dram_needed);
  facts.song_seconds = c.song.seconds;
  facts.running_seconds = c.running_seconds;
  facts.to_song_end = c.settings.length_kind == intro::block::LengthKind::song;
  facts.fades_out = c.settings.fade_out_ticks != 0;
  facts.exe_bytes = static_cast<std::uint32_t>(exe.size());
  facts.cycles = c.frame.cycles_with_copies;
  facts.cycles_without_extended = c.frame.cycles_decoding;
  facts.memory_with_copies_bytes = c.memory_with_copies;
  const std::string diz = file_id_diz(facts), readme = readme_txt(facts);
  write_zip((stage / c.zip_name).string(),
            {{"INTRO.EXE", exe}, {"FILE_ID.DIZ", text_bytes(diz)}, {"README.TXT", text_bytes(readme)}}, diz);
  fileio::write_text_file((stage / "FILE_ID.DIZ").string(), diz);
  fileio::write_text_file((stage / "README.TXT").string(), readme);

  if (o.web && !web) progress("  no web page: " + kit.page.string() + " is missing (built only with Emscripten)");
  if (web) next("putting the web page beside it");
  next("writing the release into " + o.out);
  const fs::path out = o.out;
  std::vector<ReleaseFile> files;
  for (const std::string& name : std::vector<std::string>{"FILE_ID.DIZ", "README.TXT", c.zip_name, "INTRO.EXE"}) {
    files.push_back({name, stage / name});
  }
  files.push_back({"poster.png", renders.poster});
  if (o.video) files.push_back({"intro.mp4", renders.video});
  if (web) {
    std::function<std::string(std::string)> words;
    if (own_release(o)) {
      words = [&](std::string html) {
        return release_page_html(std::move(html), {c.title.given,
                                                   credit_line(c.author.given, c.group.given, c.year),
                                                   plain_ascii(c.song.converted.title).empty() ? c.song_name.given : ""});
      };
    }
    const std::vector<ReleaseFile> page = page_files(kit, stage / "INTRO.EXE", renders.first_picture, words);
    files.insert(files.end(), page.begin(), page.end());
  }
  const ReleaseUpdate update = write_release(out, files, earlier, throw_if_stopped);
  if (!update.removed.empty()) progress("  removed from the earlier release: " + listed(update.removed));
  for (const std::string& path : update.kept) {
    progress("  kept " + (out / path).string() + ": changed since an earlier make-intro run wrote it");
  }

  const auto size_of = [&](const char* name) { return thousands(fs::file_size(out / name)) + " bytes"; };
  progress("done: " + o.out);
  progress("  INTRO.EXE " + size_of("INTRO.EXE") + ", " + c.zip_name + " " + thousands(fs::file_size(out / c.zip_name)) +
           " bytes" + (o.video ? ", intro.mp4 " + size_of("intro.mp4") : std::string()));
  progress("  memory: " + thousands(facts.memory_bytes) + " bytes of conventional memory with extended memory, " +
           thousands(facts.memory_alone_bytes) + " without; card memory " + std::to_string(facts.card_kb) + " KB");
  progress("  " + contentblock::memory_note(c.need));
  if (const std::string note = frame_note(o, c, ours); !note.empty()) progress("  " + note);
  char pitch[64];
  std::snprintf(pitch, sizeof pitch, "worst pitch error %+.1f cents", c.song.worst_cents);
  progress("  length: " + length_words(c.settings, c.song.seconds, c.running_seconds));
  progress("  song: about " + minutes(c.song.seconds) + "; " + pitch +
           (c.song.worst_instrument.empty() ? "" : " (" + plain_ascii(c.song.worst_instrument) + ")"));
  return 0;
}

fs::path own_file(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0) : exe;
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
    const Kit kit = find_kit(own_file(argv[0]), SOURCE_DIR);
    const contentblock::Content ours = contentblock::read_content_file(kit.our_intro.string());
    if (options->check) return check_only(*options, kit, ours);
    return options->preview.empty() ? make(*options, kit, ours) : preview_only(*options, kit, ours);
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
