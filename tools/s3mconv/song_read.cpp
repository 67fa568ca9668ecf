#include "song_read.h"

#include "mod_read.h"
#include "s3m_read.h"
#include "xm_read.h"

namespace s3m {

std::string refusal_of(const DetectedFormat& format) {
  switch (format.format) {
    case SongFormat::s3m:
    case SongFormat::mod:
    case SongFormat::soundtracker:
    case SongFormat::xm:
      return "";
    case SongFormat::it:  // the place for its reader, as for XM
    case SongFormat::other:
      return format.description + ": " + format.advice;
    case SongFormat::unknown:
      break;
  }
  return "not a song this converter knows: no S3M, MOD or XM signature, nor a 15-sample MOD's layout";
}

// One reader per format, each filling the same Module.
Module read_song(std::span<const std::uint8_t> file, Warnings& warnings) {
  check_song_size(file.size());  // one limit for every format
  const DetectedFormat format = detect_song_format(file);
  switch (format.format) {
    case SongFormat::s3m:
      return read_s3m(file, warnings);
    case SongFormat::mod:
      return read_mod(file, 31, warnings);
    case SongFormat::soundtracker:
      return read_mod(file, 15, warnings);
    case SongFormat::xm:
      return read_xm(file, warnings);
    case SongFormat::it:
    case SongFormat::other:
    case SongFormat::unknown:
      break;
  }
  throw ConvertError(refusal_of(format));
}

}  // namespace s3m
