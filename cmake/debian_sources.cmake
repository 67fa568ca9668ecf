# Debian's C sources of zlib, libpng, libjpeg-turbo, libimagequant and
# FreeType in build/debian-sources (scripts/debian_sources.sh, once per build
# folder): make-intro's quantiser and glyph rendering and the page's kit are
# built from them.
set(DEBIAN_SOURCES_DIR ${CMAKE_BINARY_DIR}/debian-sources)
execute_process(COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/debian_sources.sh ${DEBIAN_SOURCES_DIR}
  RESULT_VARIABLE DEBIAN_SOURCES_FAILED OUTPUT_QUIET)
if(DEBIAN_SOURCES_FAILED)
  message(FATAL_ERROR "could not fetch Debian's sources into ${DEBIAN_SOURCES_DIR} (scripts/debian_sources.sh)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/imagequant_library.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/freetype_library.cmake)
