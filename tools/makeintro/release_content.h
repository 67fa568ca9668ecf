// A release's content from its inputs, every one checked with the message a
// user gets for it, and the release's three files made from it. make-intro
// and the page's kit (compiled to WebAssembly) both make their releases here,
// so the same inputs give the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert.h"
#include "intro_conversion.h"
#include "frame_cost.h"
#include "picture_content.h"
#include "picture_fit.h"
#include "tools/contentblock/content_block_file.h"
#include "tools/contentblock/memory_fit.h"

namespace makeintro {

// A refusal of one input: "make-intro: WHAT: REASON", exit 1.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `value` of `option` as a whole number from `low` to `high`.
int whole_number(const std::string& option, const std::string& value, int low, int high);

// What is said along the way: warnings, notes and the summary of each input.
using Say = std::function<void(const std::string&)>;

// The inputs of a release's content; what is left empty (or not given) is ours.
struct ContentInputs {
  std::string song;     // an S3M or MOD file; empty: `our_song`, whose module image is ours
  std::string picture;  // a PNG or JPEG file; empty: ours
  std::string background;
  std::string background_colour, blob_colour;  // colour 0 shown, the blob ramp's end; empty: theirs, ours
  std::vector<std::string> captions;
  std::string captions_file;  // one a line, in place of `captions`
  std::string title;
  std::string author, group;  // who made it, credited when given
  int year = 0;               // the release's year; 0: this year
  std::string font;    // only named in messages: the glyph sheet is made from it beforehand
  std::string length;  // song, intro or seconds; empty: song with a song of one's own, else intro
  std::optional<Blobs> blobs;  // empty: chosen per picture
  intro::block::CaptionRow caption_row = intro::block::CaptionRow::top;
  intro::block::CaptionStyle caption_style = intro::block::CaptionStyle::boxes;
  Fit fit = Fit::crop;
  int tolerance = 24;
  bool dither = false, caption_given = false, title_given = false, author_given = false, group_given = false;
};

// A release with anything of one's own in it, content or credit, is theirs;
// of our content alone it is ours, name and all.
bool own_release(const ContentInputs& in);

// The year a release is made in when no year is given: the local clock's.
int this_year();

// A name as given (UTF-8) and as DOS shows it.
struct Name {
  std::string given, dos;
};

struct Song {
  s3m::ConvertedModule converted;
  bool extended_only = false;  // too big for conventional memory: converted for extended memory's room
  double seconds = 0;
  double worst_cents = 0;
  std::string worst_instrument;
};

struct Picture {
  std::vector<std::uint8_t> stored;
  std::string summary;
  Blobs blobs = Blobs::behind;
  std::optional<Region> busiest;  // of a picture of one's own
};

struct CheckedContent {
  std::string song_path;
  Song song;
  std::vector<std::uint8_t> glyph_sheet;
  std::vector<std::string> captions;
  Picture pic;
  Name title, author, group;
  int year = 0;
  std::string zip_name;
  // The song's name: its file's title, or the file's name when it has none.
  Name song_name;
  bool song_named_by_file = false;  // its file has no title DOS can show
  bool own = false;  // own_release of the inputs
  std::int64_t room = 0, growth = 0;
  contentblock::MemoryNeed need{};
  framecost::FrameCost frame{};
  int caption_columns = 0;
  intro::block::Settings settings{};
  double running_seconds = 0;
  std::uint32_t memory_with_copies = 0;  // conventional memory that holds the decoded picture too
};

// The frame-cost model's setting that a DOSBox of cycles=fixed USUAL_CYCLES
// (what a 386DX-40 gives) is to hold: a frame at every retrace.
inline constexpr int USUAL_CYCLES = 10000;

// Every input read and checked, in memory; throws Refusal for the first one
// that cannot go into a release. `glyph_sheet` is ours where the captions and
// the font are ours, else the one with every character a caption may hold. `program` is the prebuilt INTRO.EXE without
// content, named `program_name` in messages.
CheckedContent check_content(const ContentInputs& in, const std::vector<std::uint8_t>& glyph_sheet,
                             const contentblock::Content& ours, const std::string& our_song,
                             const std::vector<std::uint8_t>& program, const std::string& program_name,
                             const Say& say);

// Where the picture, decoded every frame (no room for its decoded copy),
// misses retraces at cycles=fixed 10000: the setting it needs then, and what
// would hold them; empty when it holds them.
std::string frame_note(const ContentInputs& in, const CheckedContent& c, const contentblock::Content& ours);


// The release's content: ours, with every piece given in its place; a
// release of one's own has its title (the page's), ends by printing it and
// carries its credit.
contentblock::Content release_content(const ContentInputs& in, const CheckedContent& c,
                                      const contentblock::Content& ours);

struct ReleaseFiles {
  std::vector<std::uint8_t> exe;  // INTRO.EXE: `program` with the content block behind it
  std::string diz, readme;        // FILE_ID.DIZ and README.TXT
  std::string banner;             // the line a release of one's own starts with; empty: ours
  std::uint32_t memory_bytes = 0, memory_alone_bytes = 0, card_kb = 0, memory_with_copies_bytes = 0;
};

// `content` is release_content's.
ReleaseFiles release_files(const contentblock::Content& content, const CheckedContent& c,
                           const std::vector<std::uint8_t>& program, const std::string& program_name);

// "memory: ..." of a summary: conventional memory with and without extended
// memory, or, for a song that needs it, how much of each.
std::string memory_words(const ReleaseFiles& files, const CheckedContent& c);

// `text` as a terminal shows it safely on one line: control characters as \xNN.
std::string shown(const std::string& text);

// "M:SS".
std::string minutes(double seconds);

}  // namespace makeintro
