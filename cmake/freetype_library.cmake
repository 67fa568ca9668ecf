# FreeType built from Debian's C sources, one way for every build that
# renders a caption's glyphs from a font (make-intro and glyphsheet natively,
# the page's kit in WebAssembly), so both give the same coverage bytes: its
# own configuration (no HarfBuzz, Brotli or libpng behind the system's
# library) and its portable file access; compressed fonts through `zlib`, the
# build's one zlib (FreeType's own copy would clash with it). Of its two licences, its GPL choice (version 2 or any
# later), taken as GPL-3.0-or-later like the quantiser the same programs link
# (the FTL's advertising clause would add terms of its own).
function(add_freetype target source_dir zlib)
  set(modules autofit/autofit.c base/ftbase.c base/ftbbox.c base/ftbdf.c base/ftbitmap.c base/ftcid.c
    base/ftdebug.c base/ftfstype.c base/ftgasp.c base/ftglyph.c base/ftgxval.c base/ftinit.c base/ftmm.c
    base/ftotval.c base/ftpatent.c base/ftpfr.c base/ftstroke.c base/ftsynth.c base/ftsystem.c base/fttype1.c
    base/ftwinfnt.c bdf/bdf.c cache/ftcache.c cff/cff.c cid/type1cid.c gzip/ftgzip.c lzw/ftlzw.c pcf/pcf.c
    pfr/pfr.c psaux/psaux.c pshinter/pshinter.c psnames/psnames.c raster/raster.c sdf/sdf.c sfnt/sfnt.c
    smooth/smooth.c svg/svg.c truetype/truetype.c type1/type1.c type42/type42.c winfonts/winfnt.c)
  list(TRANSFORM modules PREPEND ${source_dir}/src/)
  add_library(${target} STATIC ${modules})
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${target} PRIVATE FT2_BUILD_LIBRARY FT_CONFIG_OPTION_SYSTEM_ZLIB)
  target_link_libraries(${target} PRIVATE ${zlib})
  target_compile_options(${target} PRIVATE -O2 -ffp-contract=off -w)
  target_include_directories(${target} SYSTEM PUBLIC ${source_dir}/include)
endfunction()
