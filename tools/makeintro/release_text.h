// The text files of a release: FILE_ID.DIZ (at most 10 lines of 45
// characters) and README.TXT (plain ASCII, CR LF, at most 80 columns), and
// the release's 8.3 archive name.
#pragma once

#include <cstdint>
#include <string>

namespace makeintro {

inline constexpr int DIZ_LINES = 10;
inline constexpr int DIZ_COLUMNS = 45;
inline constexpr int README_COLUMNS = 80;

struct ReleaseFacts {
  std::string title;               // printable ASCII
  std::string song_title;          // as the module names it (any bytes)
  std::uint32_t memory_bytes = 0;           // conventional memory INTRO.EXE needs with extended memory
  std::uint32_t memory_alone_bytes = 0;     // and on a machine without any
  std::uint32_t card_kb = 0;       // the card memory the song needs
  double song_seconds = 0;
  std::uint32_t exe_bytes = 0;
};

// Printable ASCII only: everything else becomes '?', runs of blanks one space.
std::string plain_ascii(const std::string& text);

std::string file_id_diz(const ReleaseFacts& facts);
std::string readme_txt(const ReleaseFacts& facts);

// Up to eight letters and digits of the title, upper case ("INTRO" if none),
// plus ".ZIP"; a DOS device's name (CON, COM1, ...) gets an underscore.
std::string archive_name(const std::string& title);

}  // namespace makeintro
