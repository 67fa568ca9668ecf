// The page's kit: a release made in the browser exactly as make-intro makes
// it (tools/makeintro/release_content.h). The page puts the visitor's files in
// /in and the prebuilt program, our release and our song in /kit of the kit's
// memory file system, names the inputs with kit_set and calls kit_make, which
// writes INTRO.EXE, FILE_ID.DIZ and README.TXT into /release.
#include <emscripten/emscripten.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "release_content.h"
#include "tools/fileio/files.h"
#include "tools/fileio/thousands.h"

namespace {

constexpr const char* PROGRAM = "/kit/intro-program.exe";
constexpr const char* OUR_INTRO = "/kit/our-intro.exe";
constexpr const char* OUR_SONG = "/kit/our-song.s3m";
constexpr const char* RELEASE = "/release";

makeintro::ContentInputs inputs;
std::string messages, zip_name, song_title;
double song_seconds = 0;

}  // namespace

// Sets one input: song, picture (file names in /in; empty: ours), caption,
// title (text; given even when empty), fit (crop or letterbox), dither
// ("1" or ""), background (a colour; empty: the picture's border's), length
// (song, intro or seconds; empty: make-intro's default).
// "reset" makes every input ours again. Returns false for an unknown name.
extern "C" EMSCRIPTEN_KEEPALIVE bool kit_set(const char* name, const char* value) {
  const std::string n = name, v = value;
  if (n == "reset") {
    inputs = {};
  } else if (n == "song") {
    inputs.song = v;
  } else if (n == "picture") {
    inputs.picture = v;
  } else if (n == "caption") {
    inputs.caption = v, inputs.caption_given = true;
  } else if (n == "title") {
    inputs.title = v, inputs.title_given = true;
  } else if (n == "fit" && (v == "crop" || v == "letterbox")) {
    inputs.fit = v == "crop" ? makeintro::Fit::crop : makeintro::Fit::letterbox;
  } else if (n == "dither") {
    inputs.dither = !v.empty();
  } else if (n == "length") {
    inputs.length = v;
  } else if (n == "background") {
    inputs.background = v;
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
    const contentblock::Content ours = contentblock::read_content_file(OUR_INTRO);
    const std::vector<std::uint8_t> program = fileio::read_file(PROGRAM);
    const makeintro::CheckedContent checked =
        makeintro::check_content(inputs, ours.glyph_sheet, ours, OUR_SONG, program, PROGRAM, say);
    const makeintro::ReleaseFiles files =
        makeintro::release_files(makeintro::release_content(inputs, checked, ours), checked, program, PROGRAM);
    const std::string out = RELEASE;
    fileio::write_file(out + "/INTRO.EXE", files.exe);
    fileio::write_file(out + "/FILE_ID.DIZ", std::vector<std::uint8_t>(files.diz.begin(), files.diz.end()));
    fileio::write_file(out + "/README.TXT", std::vector<std::uint8_t>(files.readme.begin(), files.readme.end()));
    zip_name = checked.zip_name;
    song_title = checked.song.converted.title;
    song_seconds = checked.song.seconds;
    say("  memory: " + fileio::thousands(files.memory_bytes) + " bytes of conventional memory with extended memory, " +
        fileio::thousands(files.memory_alone_bytes) + " without; card memory " + std::to_string(files.card_kb) + " KB");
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
