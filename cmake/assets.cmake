# The embedded content: every program build compiles the same generated sources.
# The module has a source of its own, so that the DOS build can place it last
# in the program's stored data (what the program needs besides it is then the
# same for every module).
#
# Each piece is a build setting, ours in assets/ by default: a build folder of
# its own carries other content without touching the tree (make-intro).
set(ASSET_FILES background.bin glyphs.hsi blob.bin module.bin)
set(ASSET_SYMBOLS background_picture glyph_sheet blob_sprite module_image)
set(ASSET_SETTINGS BACKGROUND_PICTURE GLYPH_SHEET BLOB_SPRITE MODULE_IMAGE)
set(BACKGROUND_PICTURE "" CACHE FILEPATH "BackgroundPicture to embed instead of assets/background.bin")
set(GLYPH_SHEET "" CACHE FILEPATH "GlyphSheet to embed instead of assets/glyphs.hsi")
set(BLOB_SPRITE "" CACHE FILEPATH "Blob sprite to embed instead of assets/blob.bin")
set(MODULE_IMAGE "" CACHE FILEPATH "Module image to embed instead of assets/module.bin")
set(CAPTION_TEXT "" CACHE FILEPATH "Caption text file to use instead of assets/caption.txt")
set(GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
option(ALLOW_MISSING_ASSETS "Embed empty stand-ins for assets not made yet (development only)" OFF)

set(EMBED_ARGS)
set(EMBED_DEPENDS)
foreach(file symbol setting IN ZIP_LISTS ASSET_FILES ASSET_SYMBOLS ASSET_SETTINGS)
  set(path ${CMAKE_SOURCE_DIR}/assets/${file})
  if(${setting})
    set(path ${${setting}})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${setting} names ${path}, which does not exist")
    endif()
  elseif(NOT EXISTS ${path})
    if(NOT ALLOW_MISSING_ASSETS)
      message(FATAL_ERROR "assets/${file} is missing: the program embeds it")
    endif()
    # Development only: an empty stand-in so the rest of the tree builds.
    message(WARNING "assets/${file} is missing; embedding an empty file")
    set(path ${GENERATED_DIR}/missing_${file})
    file(WRITE ${path} "")
  endif()
  set(ASSET_PATH_${symbol} ${path})
  if(symbol STREQUAL "blob_sprite")
    set(BLOB_SPRITE_PATH ${path})
  endif()
  if(symbol STREQUAL "module_image")
    set(MODULE_IMAGE_PATH ${path})
  else()
    list(APPEND EMBED_ARGS ${symbol}=${path})
    list(APPEND EMBED_DEPENDS ${path})
  endif()
endforeach()
set(CAPTION_TEXT_PATH ${CMAKE_SOURCE_DIR}/assets/caption.txt)
if(CAPTION_TEXT)
  set(CAPTION_TEXT_PATH ${CAPTION_TEXT})
endif()
# Our content block's pieces and settings, for content-block (dos/).
set(OUR_CONTENT_ARGS --module ${ASSET_PATH_module_image} --picture ${ASSET_PATH_background_picture}
    --glyphs ${ASSET_PATH_glyph_sheet} --sprite ${ASSET_PATH_blob_sprite} --caption-file ${CAPTION_TEXT_PATH}
    --title realmode --exit-line realmode --credits "(c) 2026 the realmode crew")
set(OUR_CONTENT_FILES ${ASSET_PATH_module_image} ${ASSET_PATH_background_picture} ${ASSET_PATH_glyph_sheet}
    ${ASSET_PATH_blob_sprite} ${CAPTION_TEXT_PATH})
set(EMBEDDED_ASSETS_CPP ${GENERATED_DIR}/embedded_assets.cpp)
set(EMBEDDED_MODULE_CPP ${GENERATED_DIR}/embedded_module.cpp)
add_custom_command(OUTPUT ${EMBEDDED_ASSETS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
  COMMAND embed ${EMBEDDED_ASSETS_CPP} ${EMBED_ARGS}
  DEPENDS embed ${EMBED_DEPENDS}
  COMMENT "Embedding assets")
add_custom_command(OUTPUT ${EMBEDDED_MODULE_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
  COMMAND embed ${EMBEDDED_MODULE_CPP} module_image=${MODULE_IMAGE_PATH}
  DEPENDS embed ${MODULE_IMAGE_PATH}
  COMMENT "Embedding the module")

# The blob sprite once more, as a constexpr array: the blob layer's sprite
# additions are unrolled over its non-zero 32-bit units at compile time.
set(BLOB_SPRITE_BYTES_H ${GENERATED_DIR}/blob_sprite_bytes.h)
add_custom_command(OUTPUT ${BLOB_SPRITE_BYTES_H}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${BLOB_SPRITE_PATH} -DOUTPUT=${BLOB_SPRITE_BYTES_H}
          -DNAME=BLOB_SPRITE_BYTES -P ${CMAKE_SOURCE_DIR}/cmake/constexpr_bytes.cmake
  DEPENDS ${BLOB_SPRITE_PATH} ${CMAKE_SOURCE_DIR}/cmake/constexpr_bytes.cmake
  COMMENT "Blob sprite as a constexpr array")

# The caption as a constexpr string (cmake/caption_text.cmake checks it).
set(CAPTION_TEXT_H ${GENERATED_DIR}/caption_text.h)
add_custom_command(OUTPUT ${CAPTION_TEXT_H}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CAPTION_TEXT_PATH} -DOUTPUT=${CAPTION_TEXT_H}
          -P ${CMAKE_SOURCE_DIR}/cmake/caption_text.cmake
  DEPENDS ${CAPTION_TEXT_PATH} ${CMAKE_SOURCE_DIR}/cmake/caption_text.cmake
  COMMENT "Caption text as a constexpr string")
add_custom_target(embedded_assets
  DEPENDS ${EMBEDDED_ASSETS_CPP} ${EMBEDDED_MODULE_CPP} ${BLOB_SPRITE_BYTES_H} ${CAPTION_TEXT_H})

# The test programs that run the intro's sources (FATALCHK.EXE, FRAMERAT.EXE)
# play our song converted from its source, not the module setting: they are
# larger than INTRO.EXE, so the room s3mconv checks a song against stays the
# room of the only program that embeds it.
set(TEST_MODULE_DIR ${GENERATED_DIR}/test_module)
set(TEST_MODULE_IMAGE ${TEST_MODULE_DIR}/module.bin)
set(TEST_MODULE_CPP ${TEST_MODULE_DIR}/embedded_module.cpp)
add_custom_command(OUTPUT ${TEST_MODULE_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TEST_MODULE_DIR}
  COMMAND s3mconv --quiet ${CMAKE_SOURCE_DIR}/assets/src/song.s3m ${TEST_MODULE_IMAGE}
  COMMAND embed ${TEST_MODULE_CPP} module_image=${TEST_MODULE_IMAGE}
  DEPENDS s3mconv embed ${CMAKE_SOURCE_DIR}/assets/src/song.s3m
  COMMENT "Converting our song for the test programs")
add_custom_target(test_module DEPENDS ${TEST_MODULE_CPP})

# use_embedded_assets(TARGET [TEST_MODULE] [HEADERS_ONLY]): compiles the
# generated content into TARGET as its built-in content; TEST_MODULE embeds
# the test programs' module instead of the module setting; HEADERS_ONLY gives
# only the generated headers (INTRO.EXE, whose content follows it in its file).
function(use_embedded_assets target)
  cmake_parse_arguments(A "TEST_MODULE;HEADERS_ONLY" "" "" ${ARGN})
  if(A_HEADERS_ONLY)
    target_include_directories(${target} PUBLIC ${GENERATED_DIR})
    add_dependencies(${target} embedded_assets)
    return()
  endif()
  set(module_cpp ${EMBEDDED_MODULE_CPP})
  if(A_TEST_MODULE)
    set(module_cpp ${TEST_MODULE_CPP})
    add_dependencies(${target} test_module)
  endif()
  set_source_files_properties(${EMBEDDED_ASSETS_CPP} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-w")
  # The DOS linker script places the module's object by its name: it stays a
  # plain object under link-time optimisation.
  set_source_files_properties(${module_cpp} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-w;-fno-lto")
  target_sources(${target} PRIVATE ${EMBEDDED_ASSETS_CPP} ${module_cpp} ${CMAKE_SOURCE_DIR}/intro/builtin/our_content.cpp)
  # PUBLIC: caption_text.h is part of intro/caption.h.
  target_include_directories(${target} PUBLIC ${GENERATED_DIR})
  add_dependencies(${target} embedded_assets)
endfunction()
