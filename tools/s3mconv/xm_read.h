// Reads an XM file into the one module model, in the S3M terms the
// converter carries: the song walked as the tracker plays it, each pattern
// stored as played (in pieces of at most 64 rows, breaks, jumps and loops
// followed), each sample a note uses made an instrument of its own, and
// what the player lacks (envelopes, fadeout, key-off, the volume column's
// slides, panning) given as the volume and panning commands that follow it
// row by row.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics.h"
#include "s3m_model.h"
#include "xm_song.h"

namespace s3m {

Module read_xm(std::span<const std::uint8_t> file, Warnings& warnings);

namespace xm {
// The walk on a parsed song (for the tests).
Module to_module(const Song& song, Warnings& warnings);
}  // namespace xm

}  // namespace s3m
