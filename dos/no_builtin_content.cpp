// INTRO.EXE carries no content of its own: it reads the block behind it in
// its file (intro/content_file.h).
#include "intro/content.h"

namespace intro {

const Content* builtin_content() { return nullptr; }

}  // namespace intro
