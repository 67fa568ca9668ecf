/*
 * Checks what a user gives for a release, fills the gaps from our own content and builds the
 * release's files. check_content runs first and gathers its results in a CheckedContent, in an
 * order that matters: the caption widths feed the picture's frame cost, and the stored picture's
 * size sets the room left for the song. release_content then lays those results over a copy of our
 * content, and release_files makes the executable and its texts from that. The checks turn down a
 * user's input by throwing Refusal, with a message that names the option or file.
 */
#include "release_content.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "background_picture.h"
#include "caption_rule.h"
#include "frame_cost.h"
#include "intro_room.h"
#include "picture_error.h"
#include "picture_content.h"
#include "picture_input.h"
#include "picture_reduce.h"
#include "release_length.h"
#include "release_text.h"
#include "s3m_read.h"
#include "song_read.h"
#include "song_length.h"
#include "tools/contentblock/running_length.h"
#include "tools/contentblock/start_banner.h"
#include "tools/fileio/dos_load.h"
#include "tools/fileio/files.h"
#include "tools/fileio/thousands.h"

namespace makeintro {

using fileio::thousands;

namespace {

// Converted for the room INTRO.EXE has with the rest of the content, as
// s3mconv converts for it (with our content the same room and the same bytes).
Song check_song(const std::string& path, std::int64_t room, const std::string& room_detail, const Say& say) {
  Song song;
  try {
    s3m::Warnings warnings;
    const s3m::Module module =
        s3m::read_song(fileio::read_file(path, {s3m::SONG_FILE_BYTES, s3m::SONG_FILE}), warnings);
    // A large picture can push the room below zero. It is held at 0 here, because a negative value
    // cast to size_t would become an enormous room.
    s3m::IntroConversion intro = s3m::convert_for_intro(
        module, warnings, {static_cast<std::size_t>(std::max<std::int64_t>(room, 0)), room_detail});
    song.converted = std::move(intro.module);
    song.extended_only = intro.extended_only;
    // The image's own play time: what the page shows for the same song.
    song.seconds = s3m::song_seconds(song.converted.image);
    // Reached only after a conversion that worked: when convert_for_intro throws, the Refusal is
    // all the user sees.
    for (const std::string& w : warnings.plain) say("  " + path + ": warning: " + w);
  } catch (const s3m::ConvertError& e) {
    throw Refusal(path + ": " + e.what());
  }
  for (const s3m::InstrumentRecord& i : song.converted.instruments) {
    // Compares sizes but keeps the sign, so -12.5 cents replaces 10. Instruments with a negative
    // worst_note are passed over.
    if (i.worst_note >= 0 && std::fabs(i.worst_cents) > std::fabs(song.worst_cents)) {
      song.worst_cents = i.worst_cents;
      // For a name of spaces alone the search gives npos, npos + 1 wraps to 0, and the whole name
      // is erased.
      song.worst_instrument = i.name;
      // Trackers pad names with spaces to the field's width.
      song.worst_instrument.erase(song.worst_instrument.find_last_not_of(' ') + 1);
    }
  }
  return song;
}

// The captions given (or ours), each checked against the row's 300 pixels
// at its widest spacing; `widths` gets each one's width.
std::vector<std::string> check_captions(const ContentInputs& in, const std::vector<std::uint8_t>& glyph_sheet,
                                        const contentblock::Content& ours, std::vector<int>& widths) {
  // A captions file replaces the captions of the command line rather than adding to them.
  std::vector<std::string> texts = in.captions;
  if (texts.size() > MAX_CAPTIONS) throw Refusal("--caption: at most " + std::to_string(MAX_CAPTIONS) + " captions");
  if (!in.captions_file.empty()) {
    texts = caption_lines(fileio::read_text_file(in.captions_file));
    if (texts.empty()) throw Refusal(in.captions_file + ": holds no caption");
    if (texts.size() > MAX_CAPTIONS) {
      throw Refusal(in.captions_file + ": " + std::to_string(texts.size()) + " captions, at most " +
                    std::to_string(MAX_CAPTIONS));
    }
  }
  // caption_given decides, not whether the list is empty: the caller has to set it for a captions
  // file as well, or our captions take the place of both.
  if (!in.caption_given) texts = ours.captions;
  const GlyphWidths glyphs = glyph_widths(glyph_sheet);
  const std::string font = in.font.empty() ? "" : " in " + in.font;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const std::string name = "caption " + std::to_string(k + 1) + " \"" + texts[k] + "\"";
    try {
      check_caption_text(texts[k]);
    } catch (const std::runtime_error& e) {
      throw Refusal(name + ": " + e.what());
    }
    for (const char c : texts[k]) {
      // The cast matters where char is signed: a byte above 127 would otherwise be a negative
      // index.
      if (glyphs[static_cast<unsigned char>(c)] == 0) {
        throw Refusal(name + ": the glyph sheet has no glyph for '" + std::string(1, c) + "'" + font);
      }
    }
    const int width = caption_width(texts[k], glyphs);
    if (width > CAPTION_ROOM) {
      throw Refusal(name + ": " + std::to_string(width) + " pixels at its widest spacing, " +
                    std::to_string(width - CAPTION_ROOM) + " pixels too wide for the " + std::to_string(CAPTION_ROOM) +
                    " from column " + std::to_string(CAPTION_START_COLUMN) + font);
    }
    // Appended in the order of the texts, so `widths` must come in empty for its entry k to belong
    // to caption k.
    widths.push_back(width);
  }
  return texts;
}

// An empty value means the option was not given and yields nullopt; a value that is given but
// cannot be parsed is refused.
std::optional<picture::Rgb> colour_option(const std::string& option, const std::string& value) {
  if (value.empty()) return std::nullopt;
  const std::optional<picture::Rgb> colour = parse_colour(value);
  if (!colour) throw Refusal(option + " " + value + ": not a colour (#RRGGBB or R,G,B)");
  return colour;
}

bool letters_style(const ContentInputs& in) { return in.caption_style == intro::block::CaptionStyle::letters; }

// `widest_columns`: the widest caption's glyph columns, for the frame cost
// that decides the default blob mode. Only called quietly (say = nullptr) to
// weigh a variant of the picture.
Picture check_picture(const ContentInputs& in, const contentblock::Content& ours, int widest_columns,
                      const Say& say) {
  // Both colours are parsed before anything else, so a malformed one is refused even where our
  // picture is used.
  std::optional<picture::Rgb> background = colour_option("--background", in.background);
  const std::optional<picture::Rgb> colour_0 = colour_option("--background-colour", in.background_colour);
  if (in.picture.empty()) {
    if (colour_0) throw Refusal("--background-colour: for a picture of one's own (--picture)");
    // Our picture comes without a busiest region, which makes check_content skip its warning about
    // captions drawn over one.
    return {ours.picture, "our picture", in.blobs.value_or(Blobs::behind), std::nullopt};
  }
  const RgbImage image = read_picture(in.picture);
  if (const std::string problem = check_fit(image, in.fit); !problem.empty()) {
    throw Refusal(in.picture + ": " + problem);
  }
  // A cropped picture's background is judged on what is shown; a
  // letterboxed one's bars take it from the whole picture's border.
  if (!background && in.fit == Fit::letterbox) background = border_colour(image);
  // A cropped picture fills the frame and has no bars, so white only fills the argument until the
  // border of the fitted picture gives the background.
  RgbImage fitted = fit_picture(image, in.fit, background.value_or(picture::WHITE));
  if (!background) background = border_colour(fitted);
  PictureContent content;
  std::string why;
  try {
    PictureChoice choice{*background, colour_0, in.tolerance, in.dither, in.blobs};
    content = picture_content(fitted, choice);
    // Only a mode chosen by colour 0's share is weighed against the frame cost; an over that was
    // asked for stays, whatever it costs.
    if (content.blobs_chosen && content.blobs == Blobs::over) {
      // Over composes the blob layer into every frame: chosen only where a
      // usual machine still shows a frame at every retrace.
      const int over_cycles =
          framecost::frame_cost(content.stored, widest_columns, letters_style(in), true).cycles_with_copies;
      if (over_cycles <= USUAL_CYCLES) {
        why = " (colour 0 covers less than 15% of the picture and over holds every retrace at cycles=fixed " +
              std::to_string(USUAL_CYCLES) + "; --blobs behind shows the spiral there alone)";
      } else {
        choice.blobs = Blobs::behind;
        // The picture is reduced afresh because behind has other drawing colours: 12 of them,
        // where over has its own number.
        content = picture_content(fitted, choice);
        // With choice.blobs set, picture_content takes the mode as asked for and leaves this flag
        // false, but the choice was still made here.
        content.blobs_chosen = true;
        why = " (over would need cycles=fixed " + std::to_string(over_cycles) + ")";
      }
    } else if (content.blobs_chosen) {
      why = " (colour 0 covers 15% of the picture or more)";
    }
  } catch (const picture::PictureError& e) {
    throw Refusal(in.picture + ": " + e.what());
  }
  // The busiest region comes from the fitted picture, before the reduction of colours could
  // flatten its detail.
  Picture out{content.stored, "", content.blobs, busiest_region(fitted)};
  const picture::Rgb shown = colour_0.value_or(*background);
  const double share = 100.0 * double(content.colour_0_pixels) / double(picture::PIXEL_COUNT);
  char text[320];
  std::snprintf(text, sizeof text,
                "%d x %d, background #%02X%02X%02X on %.1f%% of the pixels (colour 0, shown #%02X%02X%02X), %d "
                "drawing colours%s, %.1f dB as shown; blobs %s",
                image.width, image.height, background->r, background->g, background->b, share, shown.r, shown.g,
                shown.b, content.drawing_colours, in.dither ? ", dithered" : "",
                psnr(shown_picture(content.stored), fitted), content.blobs == Blobs::over ? "over" : "behind");
  out.summary = text + why;
  // `say` is tested because frame_note passes none. With over the note would be wrong, since the
  // blobs then show on every pixel.
  if (content.colour_0_pixels == 0 && content.blobs == Blobs::behind && say) {
    say("  " + in.picture + ": note: no pixel is near the background colour, so the blob spiral stays hidden");
  }
  return out;
}

// The captions' top rows, 80 apart. check_content takes a caption as 28 rows high, so the bottom
// one ends at row 194 of 200. The last return serves a value outside the enum.
int caption_row_of(intro::block::CaptionRow row) {
  switch (row) {
    case intro::block::CaptionRow::top: return 6;
    case intro::block::CaptionRow::middle: return 86;
    case intro::block::CaptionRow::bottom: return 166;
  }
  return 6;
}

// --title, --author or --group: UTF-8 without control characters, with a
// letter or digit DOS can show, at most `columns` wide both as given and in
// DOS's plain letters. What DOS cannot show is left out of the DOS texts,
// with a note.
Name check_name(const std::string& option, const std::string& value, std::size_t columns, const char* purpose,
                const Say& say) {
  std::string text = value;
  // Blanks at either end are no part of a name (nor shown on the DIZ's line).
  text.erase(0, text.find_first_not_of(' '));
  // A value of blanks alone is already empty by now: npos + 1 wraps to 0, and erasing from 0
  // leaves it so.
  text.erase(text.find_last_not_of(' ') + 1);
  // The position is told counting from 1, in the text without its outer blanks.
  if (const std::size_t bad = bad_utf8_at(text); bad != std::string::npos) {
    throw Refusal(option + ": byte " + std::to_string(bad + 1) +
                  " is a control character or not UTF-8 (give the text in UTF-8, as a terminal types it)");
  }
  const DosText dos = dos_text(text);
  std::string dropped;
  for (const std::string& c : dos.dropped) dropped += (dropped.empty() ? "" : " ") + c;
  // Tests the value as given, not the trimmed text: blanks alone are refused here for having no
  // letter or digit, while an empty value goes on to the length check and is refused there as 0
  // characters.
  if (!value.empty() &&
      std::none_of(dos.text.begin(), dos.text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    throw Refusal(option + " \"" + value + "\": has no letter or digit " + purpose +
                  (dropped.empty() ? "" : " in DOS's letters (" + dropped + " have no plain form there)"));
  }
  const std::size_t length = utf8_length(text);
  // The given text is counted in characters and the DOS text in bytes, as the two can differ in
  // length. The message adds the DOS count only where the given text would have fitted, so that
  // the user sees which of them is too long.
  if (length == 0 || length > columns || dos.text.size() > columns) {
    throw Refusal(option + ": " + std::to_string(length) + " characters" +
                  (dos.text.size() != length && length <= columns
                       ? ", " + std::to_string(dos.text.size()) + " in DOS's plain letters"
                       : "") +
                  "; 1 to " + std::to_string(columns) + (columns == DIZ_COLUMNS ? " (a FILE_ID.DIZ line)" : ""));
  }
  // Said only once the name has passed every check, so a refused name does not get a note as well.
  if (!dropped.empty()) {
    say("  " + option + ": note: " + dropped + (dos.dropped.size() == 1 ? " has" : " have") +
        " no plain-letter form; FILE_ID.DIZ, README.TXT and INTRO.EXE leave " +
        (dos.dropped.size() == 1 ? "it" : "them") + " out (the page keeps " +
        (dos.dropped.size() == 1 ? "it" : "them") + ")");
  }
  // Both forms go on together: the first keeps the user's letters, the second is what the DOS
  // texts, the title and the archive's name are made from.
  return {text, dos.text};
}

// The longest author or group name: the two with "by ", " / " and the year
// still fit the DIZ's two credit lines.
constexpr std::size_t NAME_COLUMNS = 36;

// The DIZ lines the credit takes.
std::size_t credit_lines(const CheckedContent& c) {
  // Only the credit's own fields are filled in, and the DIZ's own line breaking is asked for the
  // count, so the check cannot disagree with it.
  ReleaseFacts f;
  f.author = c.author.dos, f.group = c.group.dos, f.year = c.year;
  return diz_credit_lines(f).size();
}

// Who our own release credits, as the text our INTRO.EXE carries says.
constexpr const char* OUR_GROUP = "the realmode crew";
constexpr int OUR_YEAR = 2026;

// What the texts say of the release: its title, credit and song.
ReleaseFacts release_facts(const CheckedContent& c) {
  // Fills in the words only; release_files adds the sizes, times and cycles once the executable
  // exists.
  ReleaseFacts f;
  f.title = c.title.dos;
  f.song_title = c.song_name.dos;
  if (c.own) {
    f.author = c.author.dos, f.group = c.group.dos, f.year = c.year;
  } else {
    // Without content of the user's own, the author stays empty and our group and year are
    // credited.
    f.group = OUR_GROUP, f.year = OUR_YEAR;
  }
  return f;
}

// What INTRO.EXE places in conventional memory besides its module, of the
// content (without extended memory): the picture, the glyph sheet and the
// blob sprite, each rounded to 16 bytes as placed.
std::int64_t other_content_bytes(const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& glyphs,
                                 const std::vector<std::uint8_t>& sprite) {
  const auto placed = [](const std::vector<std::uint8_t>& piece) {
    // 17 bytes take 32 and 16 take 16; an empty piece takes none.
    return static_cast<std::int64_t>((piece.size() + 15) / 16 * 16);
  };
  return placed(picture) + placed(glyphs) + placed(sprite);
}

}  // namespace

int whole_number(const std::string& option, const std::string& value, int low, int high) {
  std::size_t used = 0;
  int v = 0;
  try {
    // stoi stops at the first character that is no digit and reports how many it used: "12x" gives
    // 12 with used = 2, which the length test below turns down. A number too large for int throws
    // and is caught.
    v = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Emptiness needs its own test: for "" both used and the size are 0, and v = 0 may lie within
  // the range.
  if (value.empty() || used != value.size() || v < low || v > high) {
    throw Refusal(option + " " + value + ": not a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high));
  }
  return v;
}

// Options that only change how things look or run, such as the blob colour, the caption row or
// style, or the length, do not count: such a release keeps our title and credit. A year of 0 means
// none was given.
bool own_release(const ContentInputs& in) {
  return !in.song.empty() || !in.picture.empty() || !in.font.empty() || in.caption_given || in.title_given ||
         in.author_given || in.group_given || in.year != 0;
}

int this_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900. The year is that of the machine's local time.
  return local.tm_year + 1900;
}

std::string frame_note(const ContentInputs& in, const CheckedContent& c, const contentblock::Content& ours) {
  constexpr int USUAL = USUAL_CYCLES;
  // Decoding every frame happens only without extended memory, where a song
  // converted for extended memory does not play at all.
  if (c.frame.cycles_decoding <= USUAL || c.song.extended_only) return "";
  std::string help;
  if (in.dither) {
    ContentInputs plain = in;
    plain.dither = false;
    // Fixes the blob mode already settled on. Left open, the undithered picture could end in the
    // other mode, and the two cycle counts would then differ by more than the dithering.
    plain.blobs = c.pic.blobs;
    // Goes through the whole of check_picture again, reading the file included, so it is done only
    // for a dithered picture that is over the limit. The null Say keeps its notes from appearing
    // twice.
    const int cycles = framecost::frame_cost(check_picture(plain, ours, c.caption_columns, nullptr).stored,
                                             c.caption_columns, letters_style(in), c.pic.blobs == Blobs::over)
                           .cycles_decoding;
    help = "; without --dither it would need " + std::to_string(cycles);
  }
  return "note: at cycles=fixed " + std::to_string(USUAL) +
         " the picture misses retraces where it is decoded every frame (without extended memory and with less than " +
         thousands(c.memory_with_copies) + " bytes of conventional memory); it needs cycles=fixed " +
         std::to_string(c.frame.cycles_decoding) + " there" + help +
         ". A picture of larger areas of one colour (less detail, less noise) decodes faster";
}

// Runs every check in turn and reports each result through `say`, which must be callable here.
// Later steps read fields of `c` that earlier ones set, so the order is fixed: captions, picture,
// frame cost, room, song, memory, length, names. The first check that fails throws, and nothing
// after it is reported.
CheckedContent check_content(const ContentInputs& in, const std::vector<std::uint8_t>& glyph_sheet,
                             const contentblock::Content& ours, const std::string& our_song,
                             const std::vector<std::uint8_t>& program, const std::string& program_name,
                             const Say& say) {
  CheckedContent c;
  c.glyph_sheet = glyph_sheet;
  std::vector<int> caption_px;
  c.captions = check_captions(in, c.glyph_sheet, ours, caption_px);
  for (std::size_t k = 0; k < c.captions.size(); ++k) {
    say("  caption " + std::to_string(k + 1) + ": \"" + c.captions[k] + "\", " + std::to_string(caption_px[k]) +
        " of " + std::to_string(CAPTION_ROOM) + " pixels at its widest" +
        (in.font.empty() ? "" : ", glyphs from " + in.font));
  }
  const GlyphWidths widths = glyph_widths(c.glyph_sheet);
  for (const std::string& caption : c.captions) {
    // Columns of glyphs, not the pixel widths of check_captions: the frame cost is worked out from
    // the widest caption.
    c.caption_columns = std::max(c.caption_columns, caption_columns(caption, widths));
  }
  c.pic = check_picture(in, ours, c.caption_columns, say);
  // The colour is dropped here; the call only makes a malformed one fail now, before
  // release_content parses it again.
  colour_option("--blob-colour", in.blob_colour);
  say("  picture: " + (in.picture.empty() ? std::string("ours") : in.picture + ": " + c.pic.summary) + ", " +
      thousands(c.pic.stored.size()) + " bytes stored" +
      (in.picture.empty() ? std::string(c.pic.blobs == Blobs::over ? ", blobs over" : ", blobs behind") : ""));
  if (c.pic.busiest) {
    const Region& busy = *c.pic.busiest;
    std::string over;
    int count = 0;
    for (std::size_t k = 0; k < c.captions.size(); ++k) {
      // The caption's box at its widest spacing, so a caption that reaches the busy region only
      // when fully spread is counted too.
      const Region drawn{CAPTION_START_COLUMN, caption_row_of(in.caption_row), caption_px[k], 28};
      if (!overlaps(drawn, busy)) continue;
      // Collects the captions' numbers, counted from 1, so that one warning names them all: "1,
      // 3".
      over += (over.empty() ? "" : ", ") + std::to_string(k + 1);
      ++count;
    }
    if (count > 0) {
      say("  warning: caption" + std::string(count > 1 ? "s " : " ") + over + (count > 1 ? " are" : " is") +
          " drawn over the picture's busiest region (" + std::to_string(busy.width) + " x " +
          std::to_string(busy.height) + " pixels from column " + std::to_string(busy.column) + ", row " +
          std::to_string(busy.row) +
          "), where it is hard to read; another --caption-row or --caption-style letters may read better");
    }
  }
  c.frame = framecost::frame_cost(c.pic.stored, c.caption_columns, letters_style(in), c.pic.blobs == Blobs::over);
  say("  " + framecost::summary(c.frame));
  // INTRO.EXE's room for the module (s3mconv's, beside our content) shrinks
  // by what the other content adds.
  c.growth = other_content_bytes(c.pic.stored, c.glyph_sheet, ours.blob_sprite) -
             other_content_bytes(ours.picture, ours.glyph_sheet, ours.blob_sprite);
  c.room = static_cast<std::int64_t>(s3m::intro_room().conventional) - c.growth;
  // Our song's file is converted even when the user gives none, so that the summary can report on
  // it.
  c.song_path = in.song.empty() ? our_song : in.song;
  const std::string room_detail = " in INTRO.EXE with this picture (" + thousands(c.pic.stored.size()) +
                                  " bytes) and glyph sheet (" + thousands(c.glyph_sheet.size()) +
                                  " bytes) in conventional memory (DOS gives a program " +
                                  thousands(intro_memory::DOS_BLOCK_BYTES) + " bytes)";
  c.song = check_song(c.song_path, c.room, room_detail, say);
  // The song's title in its letters (the summary's) and in plain ones (the DOS texts').
  const std::string song_title = song_text(c.song.converted.title);
  const std::string dos_title = dos_text(song_title).text;
  // Decided by the plain letters: a title of characters that all have no plain form counts as no
  // title, and the file's name is used in both forms.
  c.song_named_by_file = dos_title.empty();
  if (c.song_named_by_file) {
    const std::string stem = std::filesystem::path(c.song_path).stem().string();
    // A file name need not be valid UTF-8. If it is not, its plain form stands in for the given
    // one too, so the summary prints no broken bytes.
    c.song_name = {bad_utf8_at(stem) == std::string::npos ? stem : dos_text(stem).text, dos_text(stem).text};
  } else {
    c.song_name = {song_title, dos_title};
  }
  const std::size_t image = c.song.converted.image.size();
  const std::string room_words =
      c.song.extended_only
          ? " INTRO.EXE has room for with extended memory (more than the " +
                thousands(static_cast<std::uint64_t>(std::max<std::int64_t>(c.room, 0))) +
                " conventional memory has, so it needs extended memory)"
          : " INTRO.EXE has room for (" + thousands(static_cast<std::uint64_t>(c.room) - image) + " to spare)";
  say("  song: " + c.song_path + ": \"" + c.song_name.given + "\"" + (c.song_named_by_file ? " (its file's name)" : "") +
      ", " +
      std::to_string(c.song.converted.channel_count) +
      (c.song.converted.channel_count == 1 ? " channel, " : " channels, ") + thousands(image) +
      "-byte module image of the " +
      thousands(c.song.extended_only ? s3m::EXTENDED_IMAGE_ROOM
                                     : static_cast<std::uint64_t>(std::max<std::int64_t>(c.room, 0))) +
      room_words + ", about " + minutes(c.song.seconds));
  // With extended memory the content and the buffers go there; without,
  // they follow the program.
  c.need = contentblock::memory_need(
      static_cast<std::uint32_t>(image),
      static_cast<std::uint32_t>(other_content_bytes(c.pic.stored, c.glyph_sheet, ours.blob_sprite)));
  say("  " + contentblock::memory_note(c.need));
  const std::optional<std::uint32_t> program_bytes = fileio::dos_load_bytes(program);
  // A runtime_error and not a Refusal, because the program is no input of the user's.
  if (!program_bytes) throw std::runtime_error(program_name + ": not an MZ executable");
  // The program as loaded, its content and the frame copies added up: the conventional memory from
  // which frames need not be decoded each time. frame_note quotes this number.
  c.memory_with_copies = *program_bytes + c.need.content_bytes + framecost::copies_bytes();
  if (const std::string note = frame_note(in, c, ours); !note.empty()) say("  " + note);
  // Must be the module that release_content will put in: our stored one when no song is given, and
  // not the image just converted from our song's file.
  const std::vector<std::uint8_t>& module = in.song.empty() ? ours.module : c.song.converted.image;
  try {
    c.settings = running_length(in.length, !in.song.empty(), ours.settings, module);
  } catch (const std::invalid_argument& e) {
    // Only a length that running_length rejects as an invalid argument becomes a Refusal; other
    // exceptions pass through.
    throw Refusal(e.what());
  }
  c.running_seconds = contentblock::running_seconds(c.settings, module);
  say("  length: " + length_words(c.settings, c.song.seconds, c.running_seconds));
  // Without a title the first caption names the release, and it then has to pass the same checks,
  // so a caption too long for a DIZ line is refused under --title.
  c.title = check_name("--title", in.title_given ? in.title : c.captions.at(0), DIZ_COLUMNS, "to name the release by", say);
  if (in.author_given) c.author = check_name("--author", in.author, NAME_COLUMNS, "to credit", say);
  if (in.group_given) c.group = check_name("--group", in.group, NAME_COLUMNS, "to credit", say);
  c.year = in.year != 0 ? in.year : this_year();
  // Each name may fit its own limit and the two still break into three lines, so the finished
  // credit is measured as well.
  if (const std::size_t lines = credit_lines(c); lines > 2) {
    throw Refusal("--author and --group: \"" + credit_line(c.author.dos, c.group.dos, c.year) + "\" takes " +
                  std::to_string(lines) + " FILE_ID.DIZ lines of " + std::to_string(DIZ_COLUMNS) + "; 2 at most");
  }
  c.zip_name = archive_name(c.title.dos);
  c.own = own_release(in);
  return c;
}

contentblock::Content release_content(const ContentInputs& in, const CheckedContent& c,
                                      const contentblock::Content& ours) {
  // Starts as a full copy, so whatever is not replaced below, such as the blob sprite, stays ours.
  contentblock::Content content = ours;
  // Our module stays as it is without a song of the user's; check_content worked out the running
  // length from the same one.
  if (!in.song.empty()) content.module = c.song.converted.image;
  content.picture = c.pic.stored;
  content.glyph_sheet = c.glyph_sheet;
  if (in.caption_given) content.captions = c.captions;
  // Replaces all the settings at once, so it has to come before the single fields below, which it
  // would otherwise overwrite.
  content.settings = c.settings;  // its running length
  content.settings.blob_mode =
      c.pic.blobs == Blobs::over ? intro::block::BlobMode::over : intro::block::BlobMode::behind;
  content.settings.caption_row = in.caption_row;
  content.settings.caption_style = in.caption_style;
  if (const std::optional<picture::Rgb> blob = colour_option("--blob-colour", in.blob_colour)) {
    content.settings.blob_colour = {blob->r, blob->g, blob->b};
  }
  // Otherwise our title, exit line and credits remain from the copy.
  if (own_release(in)) {
    content.title = c.title.dos;
    content.exit_line = c.title.dos;
    // Made from the same facts as FILE_ID.DIZ and README.TXT, so the credit reads alike in all of
    // them.
    content.credits = credits_text(release_facts(c));
  }
  return content;
}

ReleaseFiles release_files(const contentblock::Content& content, const CheckedContent& c,
                           const std::vector<std::uint8_t>& program, const std::string& program_name) {
  ReleaseFiles files;
  const std::vector<std::uint8_t> block = contentblock::write_block(content);
  ReleaseFacts facts = release_facts(c);
  if (c.own) {
    // Its first line is its own credit too, in the runtime banner's place.
    files.banner = banner_text(facts, contentblock::banner_columns(program, program_name));
    // The banner is put into the program first and the block is joined to the result. An unchanged
    // program is used when the release is not the user's own.
    files.exe = contentblock::release_executable(contentblock::with_banner(program, files.banner, program_name), block,
                                                 program_name);
  } else {
    files.exe = contentblock::release_executable(program, block, program_name);
  }
  // Measured on the finished executable rather than on the bare program, so the texts state what
  // this very file takes.
  const std::optional<std::uint32_t> load_bytes = fileio::dos_load_bytes(files.exe);
  if (!load_bytes) throw std::runtime_error(program_name + ": not an MZ executable");
  facts.memory_bytes = *load_bytes;
  // Without extended memory the content lies in conventional memory too, so its bytes come on top.
  facts.memory_alone_bytes = facts.memory_bytes + c.need.content_bytes;
  facts.extended_only = c.need.fit == contentblock::MemoryFit::extended_only;
  // Counted in steps of 256 KB: a need of 0 is still told as 256, and 2 gives 512.
  facts.card_kb = 256u * (c.song.converted.dram_needed == 0 ? 1u : c.song.converted.dram_needed);
  facts.song_seconds = c.song.seconds;
  facts.running_seconds = c.running_seconds;
  facts.to_song_end = c.settings.length_kind == intro::block::LengthKind::song;
  facts.fades_out = c.settings.fade_out_ticks != 0;
  facts.exe_bytes = static_cast<std::uint32_t>(files.exe.size());
  facts.cycles = c.frame.cycles_with_copies;
  facts.cycles_without_extended = c.frame.cycles_decoding;
  facts.memory_with_copies_bytes = c.memory_with_copies;
  // Both texts read the facts, so every field has to be set before this point.
  files.diz = file_id_diz(facts);
  files.readme = readme_txt(facts);
  // Handed on for those who report on the release, such as memory_words, so that they repeat the
  // numbers in the texts.
  files.memory_bytes = facts.memory_bytes;
  files.memory_alone_bytes = facts.memory_alone_bytes;
  files.card_kb = facts.card_kb;
  files.memory_with_copies_bytes = facts.memory_with_copies_bytes;
  return files;
}

// `files` and `c` must belong to the same release: the fit comes from one and the byte counts from
// the other.
std::string memory_words(const ReleaseFiles& files, const CheckedContent& c) {
  const std::string card = "; card memory " + std::to_string(files.card_kb) + " KB";
  if (c.need.fit == contentblock::MemoryFit::extended_only) {
    return "memory: " + thousands(files.memory_bytes) + " bytes of conventional memory and " +
           thousands(files.memory_alone_bytes - files.memory_bytes) +
           " of extended memory (it does not play without extended memory)" + card;
  }
  return "memory: " + thousands(files.memory_bytes) + " bytes of conventional memory with extended memory, " +
         thousands(files.memory_alone_bytes) + " without" + card;
}

// Makes control characters visible as \x escapes, so that printing the text cannot steer a
// terminal: the escape character becomes \x1b. Other bytes pass unchanged, including letters of
// several bytes.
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
      // Skips the second byte of a two-byte control; the loop's own step moves past the first.
      k += count - 1;
    } else {
      out += text[k];
    }
  }
  return out;
}

std::string minutes(double seconds) {
  // Rounded before it is split, so 59.6 seconds give 1:00 and not 0:60. Hours are not split off:
  // 3,725 seconds give 62:05.
  const long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace makeintro
