# FreeType built from Debian's C sources, one way for every build that
# renders a caption's glyphs from a font (make-intro and glyphsheet natively,
# the page's kit in WebAssembly), so both give the same coverage bytes: its
# own configuration (no HarfBuzz, Brotli or libpng behind the system's
# library), its portable file access, and only the modules a TrueType or
# OpenType font needs (freetype/caption_modules.h); WOFF fonts inflated by
# `zlib`, the build's own (FreeType's copy would clash with it). Of its two
# licences, its GPL choice (version 2 or any later), taken as
# GPL-3.0-or-later like the quantiser the same programs link (the FTL's
# advertising clause would add terms of its own).
function(add_freetype target source_dir zlib)
  set(modules autofit/autofit.c base/ftbase.c base/ftbitmap.c base/ftdebug.c base/ftglyph.c base/ftinit.c
    base/ftmm.c base/ftsystem.c cff/cff.c gzip/ftgzip.c psaux/psaux.c pshinter/pshinter.c psnames/psnames.c sfnt/sfnt.c
    smooth/smooth.c truetype/truetype.c)
  list(TRANSFORM modules PREPEND ${source_dir}/src/)
  add_library(${target} STATIC ${modules})
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${target} PRIVATE FT2_BUILD_LIBRARY FT_CONFIG_OPTION_SYSTEM_ZLIB
    "FT_CONFIG_MODULES_H=<${CMAKE_CURRENT_FUNCTION_LIST_DIR}/freetype/caption_modules.h>")
  target_link_libraries(${target} PRIVATE ${zlib})
  target_compile_options(${target} PRIVATE -O2 -ffp-contract=off -w)
  target_include_directories(${target} SYSTEM PUBLIC ${source_dir}/include)
endfunction()
