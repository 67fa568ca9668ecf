// Reads a song of any format we take into the one Module the converter
// takes, refusing the others with what to do about them.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics.h"
#include "s3m_model.h"
#include "song_format.h"

namespace s3m {

// Throws ConvertError: for a format we do not take, naming it and what to do;
// for a malformed file of one we take, as that format's reader words it.
Module read_song(std::span<const std::uint8_t> file, Warnings& warnings);

// The refusal for a file that is no song we take ("" for one we take).
std::string refusal_of(const DetectedFormat& format);

}  // namespace s3m
