// The page's kit: a release made in the browser exactly as make-intro makes
// it (tools/makeintro/release_content.h). The page puts the visitor's files in
// /in and the prebuilt program, our release, our song, our glyph settings and
// our font's sheet of every caption character in /kit of the kit's memory
// file system, names the inputs with kit_set and calls kit_make, which writes
// INTRO.EXE, FILE_ID.DIZ and README.TXT into /release.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "caption_glyphs.h"
#include "caption_rule.h"
#include "release_content.h"
#include "tools/fileio/files.h"
#include "tools/fileio/thousands.h"

namespace {

constexpr const char* PROGRAM = "/kit/intro-program.exe";
constexpr const char* OUR_INTRO = "/kit/our-intro.exe";
constexpr const char* OUR_SONG = "/kit/our-song.s3m";
constexpr const char* CAPTION_GLYPHS = "/kit/our-caption-glyphs.hsi";
constexpr const char* GLYPH_SETTINGS = "/kit/our-glyph-settings.txt";
constexpr const char* RELEASE = "/release";

makeintro::ContentInputs inputs;
std::string year, tolerance;  // as given: checked by kit_make, as make-intro checks its options
std::string messages, zip_name, song_title;
double song_seconds = 0;

}  // namespace

// Sets one input, as make-intro's option of the same name takes it: song,
// picture, font (file names in /in; empty: ours); captions (one a line, as
// --captions reads its file; none: ours), title, author, group (text; given
// even when empty); year, tolerance (text; empty: make-intro's default); fit
// (crop or letterbox), blobs (behind, over or empty: the picture's choice),
// caption-row (top, middle or bottom), caption-style (boxes or letters),
// dither ("1" or ""); background, background-colour, blob-colour (colours;
// empty: make-intro's default); length (song, intro or seconds; empty:
// make-intro's default). "reset" makes every input ours again. Returns false
// for an unknown name or a value no field of the page gives.
extern "C" EMSCRIPTEN_KEEPALIVE bool kit_set(const char* name, const char* value) {
  using intro::block::CaptionRow;
  using intro::block::CaptionStyle;
  const std::string n = name, v = value;
  if (n == "reset") {
    inputs = {}, year.clear(), tolerance.clear();
  } else if (n == "song") {
    inputs.song = v;
  } else if (n == "picture") {
    inputs.picture = v;
  } else if (n == "font") {
    inputs.font = v;
  } else if (n == "captions") {
    inputs.captions = makeintro::caption_lines(v), inputs.caption_given = !inputs.captions.empty();
  } else if (n == "title") {
    inputs.title = v, inputs.title_given = true;
  } else if (n == "author") {
    inputs.author = v, inputs.author_given = true;
  } else if (n == "group") {
    inputs.group = v, inputs.group_given = true;
  } else if (n == "year") {
    year = v;
  } else if (n == "tolerance") {
    tolerance = v;
  } else if (n == "fit" && (v == "crop" || v == "letterbox")) {
    inputs.fit = v == "crop" ? makeintro::Fit::crop : makeintro::Fit::letterbox;
  } else if (n == "blobs" && (v.empty() || v == "behind" || v == "over")) {
    inputs.blobs = v.empty() ? std::nullopt
                             : std::optional(v == "behind" ? makeintro::Blobs::behind : makeintro::Blobs::over);
  } else if (n == "caption-row" && (v == "top" || v == "middle" || v == "bottom")) {
    inputs.caption_row = v == "top" ? CaptionRow::top : v == "middle" ? CaptionRow::middle : CaptionRow::bottom;
  } else if (n == "caption-style" && (v == "boxes" || v == "letters")) {
    inputs.caption_style = v == "boxes" ? CaptionStyle::boxes : CaptionStyle::letters;
  } else if (n == "dither") {
    inputs.dither = !v.empty();
  } else if (n == "length") {
    inputs.length = v;
  } else if (n == "background") {
    inputs.background = v;
  } else if (n == "background-colour") {
    inputs.background_colour = v;
  } else if (n == "blob-colour") {
    inputs.blob_colour = v;
  } else {
    return false;
  }
  return true;
}

// Checks the inputs and writes the release's files; false when an input is
// refused. Either way kit_messages() has what make-intro says of them, one
// line each (its refusal last), without make-intro's prefix.
extern "C" EMSCRIPTEN_KEEPALIVE bool kit_make() {
  messages.clear();
  zip_name.clear();
  song_title.clear();
  song_seconds = 0;
  const auto say = [](const std::string& line) { messages += makeintro::shown(line) + "\n"; };
  try {
    // The visitor's files are named as they gave them.
    if (chdir("/in") != 0) throw std::runtime_error("the kit has no input folder");
    if (!year.empty()) inputs.year = makeintro::whole_number("--year", year, 1000, 9999);
    if (!tolerance.empty()) inputs.tolerance = makeintro::whole_number("--tolerance", tolerance, 0, 255);
    const contentblock::Content ours = contentblock::read_content_file(OUR_INTRO);
    const std::vector<std::uint8_t> program = fileio::read_file(PROGRAM);
    // As make-intro: our sheet where the captions and the font are ours, else
    // the font's sheet of every character a caption may hold (our font's
    // made with the page, by the same renderer).
    const std::vector<std::uint8_t> glyphs = !inputs.font.empty()
                                                 ? makeintro::caption_glyph_sheet(GLYPH_SETTINGS, inputs.font)
                                             : inputs.caption_given ? fileio::read_file(CAPTION_GLYPHS)
                                                                    : ours.glyph_sheet;
    const makeintro::CheckedContent checked =
        makeintro::check_content(inputs, glyphs, ours, OUR_SONG, program, PROGRAM, say);
    const makeintro::ReleaseFiles files =
        makeintro::release_files(makeintro::release_content(inputs, checked, ours), checked, program, PROGRAM);
    const std::string out = RELEASE;
    fileio::write_file(out + "/INTRO.EXE", files.exe);
    fileio::write_file(out + "/FILE_ID.DIZ", std::vector<std::uint8_t>(files.diz.begin(), files.diz.end()));
    fileio::write_file(out + "/README.TXT", std::vector<std::uint8_t>(files.readme.begin(), files.readme.end()));
    zip_name = checked.zip_name;
    song_title = checked.song.converted.title;
    song_seconds = checked.song.seconds;
    say("  " + makeintro::memory_words(files, checked));
    return true;
  } catch (const std::exception& e) {
    messages += makeintro::shown(e.what()) + "\n";
    return false;
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* kit_messages() { return messages.c_str(); }

// After kit_make: the release's 8.3 archive name, and its song's title (as
// the module names it) and play time, for the label under the picture.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kit_zip_name() { return zip_name.c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE const char* kit_song_title() { return song_title.c_str(); }
extern "C" EMSCRIPTEN_KEEPALIVE double kit_song_seconds() { return song_seconds; }
