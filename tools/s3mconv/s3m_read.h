// Parses an S3M file into a Module, refusing what is malformed.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

// The largest song file taken (99 samples of 64 KB, the most the converter
// takes, and patterns beside them), the same wherever a song is taken; its
// refusal reads as the file reader's for an input over its limit.
inline constexpr std::uint64_t SONG_FILE_BYTES = 8u << 20;
inline constexpr const char* SONG_FILE = "a song file";

// Refuses (ConvertError) a song file of more than SONG_FILE_BYTES, whatever
// its format.
void check_song_size(std::size_t bytes);

// Throws ConvertError for a file larger than SONG_FILE_BYTES, and one
// naming the offending part for truncated or inconsistent files, bad parapointers, patterns past the end of the file, packed samples
// and sample data past the end. 16-bit samples become 8-bit and stereo ones
// mono, each with a warning.
Module read_s3m(std::span<const std::uint8_t> file, Warnings& warnings);

}  // namespace s3m
