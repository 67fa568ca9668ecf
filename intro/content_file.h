// INTRO.EXE's content: the block behind the program in its own file, found by
// the path DOS puts after the environment strings and read through DOS in
// pieces straight into the memory each piece is used from.
#pragma once

#include "intro/content.h"
#include "intro/memory_plan.h"

namespace intro {

// Reads the block into `content` and places the buffers behind its pieces.
// A file that cannot be read, a missing or damaged block, or too little
// memory ends the process with a one-line report naming the file.
MemoryPlan read_content_file(Content& content);

}  // namespace intro
