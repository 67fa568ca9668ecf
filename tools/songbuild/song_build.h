// Turns a parsed song source into an S3M module: synthesized samples,
// patterns from tracks, and the order list.
#pragma once

#include "s3m_model.h"
#include "song_source.h"

namespace songbuild {

// Throws SourceError naming the instrument or pattern that cannot be built.
s3m::Module build_module(const SongSource& song, const std::string& file_name);

}  // namespace songbuild
