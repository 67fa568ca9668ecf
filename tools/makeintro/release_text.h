// The text files of a release: FILE_ID.DIZ (at most 10 lines of 45
// characters) and README.TXT (plain ASCII, CR LF, at most 80 columns), the
// release's 8.3 archive name and its page's words. Plain functions of their
// inputs, for make-intro and for the page's kit alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makeintro {

inline constexpr int DIZ_LINES = 10;
inline constexpr int DIZ_COLUMNS = 45;
inline constexpr int README_COLUMNS = 80;

struct ReleaseFacts {
  std::string title;               // printable ASCII (dos_text of the user's title)
  std::string song_title;          // as the module names it (any bytes), or the song file's name
  std::string author, group;       // printable ASCII; either may be empty
  int year = 0;                    // 0: none said
  std::uint32_t memory_bytes = 0;           // conventional memory INTRO.EXE needs with extended memory
  std::uint32_t memory_alone_bytes = 0;     // and on a machine without any
  bool extended_only = false;      // the song fits only with extended memory: nothing plays without it
  std::uint32_t card_kb = 0;       // the card memory the song needs
  double song_seconds = 0;
  double running_seconds = 0;  // how long the intro runs, its fade-out included
  bool to_song_end = false, fades_out = false;
  std::uint32_t exe_bytes = 0;
  int cycles = 10000;               // DOSBox cycles=fixed for a new frame at every retrace
  int cycles_without_extended = 10000;  // where the picture is decoded every frame
  std::uint32_t memory_with_copies_bytes = 0;  // conventional memory that holds the decoded picture too
};

// Printable ASCII only: everything else becomes '?', runs of blanks one space.
std::string plain_ascii(const std::string& text);

// A text given in UTF-8 as DOS shows it: printable ASCII kept, Latin letters
// with diacritics by their plain letters ("Caf\u00e9" "Cafe", "\u00df" "ss"),
// typographic quotes, dashes and blanks by their ASCII forms; a character
// with none is left out and named in `dropped`.
struct DosText {
  std::string text;
  std::vector<std::string> dropped;  // each as its UTF-8
};
DosText dos_text(const std::string& utf8);

// A text as a song file holds it (a title or a name: 8-bit text of the
// tracker's machine) in UTF-8: kept where it is UTF-8 already, else read as
// code page 437 (DOS's, where most trackers ran) or Latin-1, whichever puts
// more letters inside words; control characters become spaces. dos_text of
// it gives the plain letters ("Caf\x82" and "Caf\xe9" both "Cafe").
std::string song_text(const std::string& bytes);

// Where `text` stops being UTF-8 without control characters (C0, DEL, C1):
// the byte's index, or npos for good text.
std::size_t bad_utf8_at(const std::string& text);
std::size_t utf8_length(const std::string& text);  // in characters

// "by AUTHOR / GROUP, YEAR", with whatever of the three is given ("" when
// none is), in any script.
std::string credit_line(const std::string& author, const std::string& group, int year);
// The credit line as FILE_ID.DIZ shows it, in lines of at most 45 columns.
std::vector<std::string> diz_credit_lines(const ReleaseFacts& facts);

// The text INTRO.EXE carries for a release of one's own: "TITLE (c) YEAR
// AUTHOR / GROUP" of the facts.
std::string credits_text(const ReleaseFacts& facts);

// The line INTRO.EXE prints as it starts, in at most `columns` characters:
// the credits text where it fits, else the fullest of "(c) YEAR AUTHOR /
// GROUP", "(c) YEAR GROUP", "(c) YEAR AUTHOR", "TITLE (c) YEAR", "(c) YEAR"
// that does.
std::string banner_text(const ReleaseFacts& facts, std::size_t columns);

std::string file_id_diz(const ReleaseFacts& facts);
std::string readme_txt(const ReleaseFacts& facts);

// Up to eight letters and digits of the title, upper case ("INTRO" if none),
// plus ".ZIP"; a DOS device's name (CON, COM1, ...) gets an underscore.
std::string archive_name(const std::string& title);

// A release's page in the user's own words (UTF-8): `html` (our page's
// index.html) with their title as its title and heading, the credit line
// under it, "made with realmode" as its footer, and the names the page's
// scripts label the song by (meta intro-title, and intro-song: the song's
// name for a song whose file has no title). Throws std::runtime_error when
// the page lacks a place for one of them.
struct PageWords {
  std::string title, credit, song_name;
};
std::string release_page_html(std::string html, const PageWords& words);

}  // namespace makeintro
