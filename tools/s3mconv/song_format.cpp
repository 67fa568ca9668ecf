/*
 * Tells a file's format from its bytes and puts it into words. Detection runs from strong evidence
 * to weak: fixed signatures of tracker songs, then two tables of other known kinds, then guesses
 * from the MOD layout, and last a two-letter signature backed by range checks. The first match
 * wins, so the order of the tests is part of the result. The label function runs the same
 * detection again and adds the MOD signature and channel count. Nothing is kept between calls.
 */
#include "song_format.h"

#include <array>
#include <cstring>
#include <string_view>

#include "mod_layout.h"

namespace s3m {
namespace {

// The size test comes first, so memcmp stays within the file: a 45-byte file asked for "SCRM" at
// 44 needs 48 bytes and gives false.
bool has_at(std::span<const std::uint8_t> file, std::size_t offset, std::string_view text) {
  return file.size() >= offset + text.size() && std::memcmp(file.data() + offset, text.data(), text.size()) == 0;
}

constexpr const char* SAVE_AS = "save it as MOD, XM or S3M in a tracker that reads it";

// Formats and file kinds that are not songs we take, by a signature at a
// fixed place. Only signatures of four bytes or more: shorter ones would
// catch a signature-less Soundtracker file by its title.
struct Known {
  std::size_t offset;
  // Built from a plain literal, so its length ends at the first zero byte; a signature containing
  // one would need an explicit length.
  std::string_view signature;
  const char* description;
  const char* advice;
};
// Scanned from the top, the first match deciding. The xz entry is split into two literals because
// a hex escape takes in every hex digit after it, and the 7 would join \xFD.
constexpr std::array KNOWN = {
    Known{0, "MTM", "an MTM module", SAVE_AS},
    Known{0, "MAS_UTrack_V00", "a ULT module", SAVE_AS},
    Known{20, "!Scream!", "an STM module (the older Scream format)", "save it as S3M in a tracker that reads it"},
    Known{20, "BMOD2STM", "an STM module (the older Scream format)", "save it as S3M in a tracker that reads it"},
    Known{0, "FAR\xFE", "a FAR module", SAVE_AS},
    Known{0, "OKTASONG", "an Oktalyzer module", SAVE_AS},
    Known{0, "MMD0", "a MED module", SAVE_AS},
    Known{0, "MMD1", "a MED module", SAVE_AS},
    Known{0, "MMD2", "a MED module", SAVE_AS},
    Known{0, "MMD3", "a MED module", SAVE_AS},
    Known{0, "PSM\xFE", "a PSM module", SAVE_AS},
    Known{0, "PSM ", "a PSM module", SAVE_AS},
    Known{0, "DDMF", "a DMF module", SAVE_AS},
    Known{0, "GDM\xFE", "a GDM module", SAVE_AS},
    Known{0, "DBM0", "a DigiBooster module", SAVE_AS},
    Known{0, "AMShdr", "an AMS module", SAVE_AS},
    Known{0, "Extreme", "an AMS module", SAVE_AS},
    Known{0, "MO3", "an MO3 module (compressed)", "unpack it to its original format first"},
    Known{0, "ziRCONia", "a compressed module (MMCMP)", "unpack it to its original format first"},
    Known{0, "PP20", "a PowerPacker-packed file", "unpack it first"},
    Known{0, "IMPS", "an IT sample, not a song", "give the song itself"},
    Known{0, "Extended Instrument: ", "an XM instrument, not a song", "give the song itself"},
    Known{0, "MThd", "a MIDI file, not a tracker module", SAVE_AS},
    Known{0, "PK\x03\x04", "a zip archive", "unpack the song from it first"},
    Known{0, "\x1F\x8B", "a gzip-compressed file", "unpack the song from it first"},
    Known{0, "\xFD" "7zXZ", "an xz-compressed file", "unpack the song from it first"},
    Known{0, "BZh", "a bzip2-compressed file", "unpack the song from it first"},
    Known{0, "Rar!", "a RAR archive", "unpack the song from it first"},
    Known{0, "7z\xBC\xAF", "a 7-Zip archive", "unpack the song from it first"},
    Known{2, "-lh", "an LHA archive", "unpack the song from it first"},
    Known{0, "\xC1\x83\x2A\x9E", "a game package (UMX) holding a song", "take the song out of the package first"},
    Known{0, "OggS", "an Ogg audio file, not a tracker module", "give a tracker module (S3M, MOD or XM)"},
    Known{0, "fLaC", "a FLAC audio file, not a tracker module", "give a tracker module (S3M, MOD or XM)"},
    Known{0, "ID3", "an MP3 audio file, not a tracker module", "give a tracker module (S3M, MOD or XM)"},
    Known{0, "\x89PNG", "a PNG picture, not a song", "give a tracker module (S3M, MOD or XM)"},
};

// RIFF files say what they hold at 8.
struct RiffKind {
  // Four characters, padded with blanks where shorter: "AM  " therefore does not match a file that
  // says "AMFF".
  std::string_view form;
  const char* description;
  const char* advice;
};
constexpr std::array RIFF_KINDS = {
    RiffKind{"DSMF", "a DSM module", SAVE_AS},
    RiffKind{"AM  ", "an AMF module", SAVE_AS},
    RiffKind{"AMFF", "an AMF module", SAVE_AS},
    RiffKind{"WAVE", "a WAV audio file, not a tracker module", "give a tracker module (S3M, MOD or XM)"},
};

}  // namespace

DetectedFormat detect_song_format(std::span<const std::uint8_t> file) {
  if (has_at(file, 0x2C, "SCRM")) return {SongFormat::s3m, "an S3M module", ""};
  if (has_at(file, 0, "Extended Module: ")) return {SongFormat::xm, "an XM module", ""};
  if (has_at(file, 0, "IMPM")) {
    return {SongFormat::it, "an IT module", "save it as XM or S3M in your tracker"};
  }
  // Comes before the table because a MOD opens with its free-text title: a song titled "MTM..."
  // with a valid signature at 1080 is still a MOD.
  if (mod::channels_of_signature(file) > 0) return {SongFormat::mod, "a MOD module", ""};
  for (const Known& k : KNOWN) {
    if (has_at(file, k.offset, k.signature)) return {SongFormat::other, k.description, k.advice};
  }
  // A RIFF file of a form not in the table is not refused here; it falls through to the layout
  // guesses below.
  if (has_at(file, 0, "RIFF")) {
    for (const RiffKind& k : RIFF_KINDS) {
      if (has_at(file, 8, k.form)) return {SongFormat::other, k.description, k.advice};
    }
  }
  // These guesses rest on the layout instead of a signature, so they wait until the known
  // signatures have failed; otherwise a file of another kind that happened to fit could be taken
  // for a MOD.
  if (mod::plausible_layout(file, 31)) return {SongFormat::mod, "a MOD module (signature unknown: 4 channels)", ""};
  if (mod::looks_like_soundtracker(file)) return {SongFormat::soundtracker, "a 15-sample MOD module", ""};
  constexpr std::size_t HEADER_669 = 0x1F1;
  // The size test stands before the reads of bytes 110 and 111, so a file shorter than 497 bytes
  // is not indexed past its end.
  if ((has_at(file, 0, "if") || has_at(file, 0, "JN")) && file.size() >= HEADER_669 && file[110] <= 64 &&
      file[111] <= 128) {
    // 669's two-letter signature, with its sample and pattern counts in range;
    // taken only where nothing else fits.
    return {SongFormat::other, "a 669 module", SAVE_AS};
  }
  return {SongFormat::unknown, "", ""};
}

std::string format_label(std::span<const std::uint8_t> file) {
  const DetectedFormat f = detect_song_format(file);
  switch (f.format) {
    case SongFormat::s3m:
      return "S3M";
    case SongFormat::xm:
      return "XM";
    case SongFormat::it:
      return "IT";
    case SongFormat::mod: {
      const unsigned channels = mod::channels_of_signature(file);
      // Detection also answers mod for a plausible layout without a known signature; a count of 0
      // tells that case apart, and its signature bytes are not printed.
      if (channels == 0) return "MOD (signature unknown, 4 channels)";
      // Copied by length, as the bytes in the file have no terminating zero. With "FLT8" the label
      // becomes "MOD (FLT8, 8 channels)".
      const std::string sig(reinterpret_cast<const char*>(file.data() + mod::signature_at()), mod::SIGNATURE_SIZE);
      return "MOD (" + sig + ", " + std::to_string(channels) + " channels)";
    }
    case SongFormat::soundtracker:
      return "MOD (15 samples, 4 channels)";
    case SongFormat::other:
      return f.description;
    case SongFormat::unknown:
      // Leaves the switch for the return below. Without a default label, compilers can warn when a
      // new SongFormat has no case here.
      break;
  }
  return "unknown";
}

}  // namespace s3m
