# The page's kit (build/web/kit.js and kit.wasm): make-intro's content making
# (tools/makeintro/release_content.h) with the converter, the picture
# decoders, the reducer and the block writer, built to WebAssembly as a
# separate project over the very sources make-intro links, with Debian's C
# sources of zlib, libpng, libjpeg-turbo, libimagequant and FreeType
# (cmake/debian_sources.cmake). The page loads it only when "Make your own"
# is opened.
set_property(GLOBAL PROPERTY WEB_LIBRARIES "")
set_property(GLOBAL PROPERTY WEB_SOURCES "")
set_property(GLOBAL PROPERTY WEB_INCLUDES "")
foreach(library picture_lib s3m song_length content_block content_memory content_length frame_cost png_files fileio
    glyphsheet_core)
  collect_sources(${library})
endforeach()
get_property(KIT_SHARED_SOURCES GLOBAL PROPERTY WEB_SOURCES)
# The Debian libraries are built by the kit's project itself.
list(FILTER KIT_SHARED_SOURCES EXCLUDE REGEX "^${DEBIAN_SOURCES_DIR}/")
get_property(KIT_SHARED_INCLUDES GLOBAL PROPERTY WEB_INCLUDES)
set(MAKEINTRO ${CMAKE_SOURCE_DIR}/tools/makeintro)
list(APPEND KIT_SHARED_SOURCES ${MAKEINTRO}/release_content.cpp ${MAKEINTRO}/picture_input.cpp
  ${MAKEINTRO}/picture_fit.cpp ${MAKEINTRO}/picture_reduce.cpp ${MAKEINTRO}/picture_content.cpp ${MAKEINTRO}/caption_rule.cpp
  ${MAKEINTRO}/caption_glyphs.cpp
  ${MAKEINTRO}/release_text.cpp ${MAKEINTRO}/release_length.cpp)
get_filename_component(KIT_MODULE_ROOM_DIR ${MODULE_ROOM_H} DIRECTORY)
list(APPEND KIT_SHARED_INCLUDES ${MAKEINTRO} ${KIT_MODULE_ROOM_DIR})
list(REMOVE_DUPLICATES KIT_SHARED_SOURCES)
list(REMOVE_DUPLICATES KIT_SHARED_INCLUDES)
set(KIT_SOURCES_FILE ${CMAKE_BINARY_DIR}/web-kit-sources.cmake)
file(CONFIGURE OUTPUT ${KIT_SOURCES_FILE} CONTENT
  "set(SHARED_SOURCES \"${KIT_SHARED_SOURCES}\")\nset(SHARED_INCLUDES \"${KIT_SHARED_INCLUDES}\")\n")

ExternalProject_Add(web_kit
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/kit
  BINARY_DIR ${CMAKE_BINARY_DIR}/web-kit-build
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
    ${EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=Release
    -DSOURCES_FILE=${KIT_SOURCES_FILE} -DPAGE_DIR=${WEB_PAGE_DIR} -DDEBIAN_SOURCES_DIR=${DEBIAN_SOURCES_DIR}
    -DIMAGEQUANT_LIBRARY=${CMAKE_SOURCE_DIR}/cmake/imagequant_library.cmake
    -DFREETYPE_LIBRARY=${CMAKE_SOURCE_DIR}/cmake/freetype_library.cmake
  BUILD_COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS NODE_PATH=/usr/share/nodejs
    ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 5
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE)
add_dependencies(web_kit intro_module_room)

# The prebuilt program and our release beside the page: the kit appends a
# release's block to the one and takes our content from the other; our glyph
# settings, by which a font of one's own becomes a glyph sheet; the glyph
# sheet of our font with every character a caption may hold, which make-intro
# renders for captions of one's own (our font stays off the page); and
# fflate, which deflates the release's ZIP.
set(KIT_GLYPH_SETTINGS ${CMAKE_SOURCE_DIR}/assets/src/glyphs/glyphs.txt)
set(FFLATE ${CMAKE_CURRENT_SOURCE_DIR}/kit/node_modules/fflate/umd/index.js)
if(NOT EXISTS ${FFLATE})
  message(FATAL_ERROR "${FFLATE} is missing: scripts/setup.sh installs it (npm ci --prefix native/web/kit)")
endif()
add_custom_command(OUTPUT ${WEB_PAGE_DIR}/intro-program.exe ${WEB_PAGE_DIR}/our-intro.exe ${WEB_PAGE_DIR}/our-song.s3m
    ${WEB_PAGE_DIR}/our-caption-glyphs.hsi ${WEB_PAGE_DIR}/our-glyph-settings.txt ${WEB_PAGE_DIR}/fflate.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_PAGE_DIR}
  COMMAND glyphsheet ${KIT_GLYPH_SETTINGS} ${WEB_PAGE_DIR}/our-caption-glyphs.hsi --all-characters
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/bin/intro-program.exe ${WEB_PAGE_DIR}/intro-program.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/bin/INTRO.EXE ${WEB_PAGE_DIR}/our-intro.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/assets/src/song.s3m ${WEB_PAGE_DIR}/our-song.s3m
  COMMAND ${CMAKE_COMMAND} -E copy ${KIT_GLYPH_SETTINGS} ${WEB_PAGE_DIR}/our-glyph-settings.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${FFLATE} ${WEB_PAGE_DIR}/fflate.js
  DEPENDS intro_exe ${CMAKE_BINARY_DIR}/bin/intro-program.exe ${CMAKE_SOURCE_DIR}/assets/src/song.s3m glyphsheet
    ${KIT_GLYPH_SETTINGS} ${FFLATE} VERBATIM)
add_custom_target(web_kit_programs ALL DEPENDS ${WEB_PAGE_DIR}/intro-program.exe)
add_dependencies(web_page web_kit web_kit_programs)

# The kit in Chromium against make-intro (skipped when Chromium cannot start).
add_test(NAME web_kit_browser
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/tests/kit_test.mjs ${WEB_PAGE_DIR} $<TARGET_FILE:make-intro>
    $<TARGET_FILE:intro-render> $<TARGET_FILE:picdraw> $<TARGET_FILE:songbuild> ${CMAKE_SOURCE_DIR}
    $<TARGET_FILE:make-intro-fixtures>)
set_tests_properties(web_kit_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS web)
