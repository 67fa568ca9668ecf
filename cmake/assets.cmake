# The embedded content: every program build compiles the same generated sources.
# The module has a source of its own, so that the DOS build can place it last
# in the program's stored data (what the program needs besides it is then the
# same for every module).
set(ASSET_FILES background.bin glyphs.hsi blob.bin module.bin)
set(ASSET_SYMBOLS background_picture glyph_sheet blob_sprite module_image)
set(GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# Another module image to embed instead of assets/module.bin (benchmarks).
set(MODULE_IMAGE "" CACHE FILEPATH "Module image to embed instead of assets/module.bin")
option(ALLOW_MISSING_ASSETS "Embed empty stand-ins for assets not made yet (development only)" OFF)

set(EMBED_ARGS)
set(EMBED_DEPENDS)
foreach(file symbol IN ZIP_LISTS ASSET_FILES ASSET_SYMBOLS)
  set(path ${CMAKE_SOURCE_DIR}/assets/${file})
  if(NOT EXISTS ${path})
    if(NOT ALLOW_MISSING_ASSETS)
      message(FATAL_ERROR "assets/${file} is missing: the program embeds it")
    endif()
    # Development only: an empty stand-in so the rest of the tree builds.
    message(WARNING "assets/${file} is missing; embedding an empty file")
    set(path ${GENERATED_DIR}/missing_${file})
    file(WRITE ${path} "")
  endif()
  if(symbol STREQUAL "blob_sprite")
    set(BLOB_SPRITE_PATH ${path})
  endif()
  if(symbol STREQUAL "module_image")
    set(MODULE_IMAGE_PATH ${path})
    if(MODULE_IMAGE)
      set(MODULE_IMAGE_PATH ${MODULE_IMAGE})
    endif()
  else()
    list(APPEND EMBED_ARGS ${symbol}=${path})
    list(APPEND EMBED_DEPENDS ${path})
  endif()
endforeach()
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
add_custom_target(embedded_assets DEPENDS ${EMBEDDED_ASSETS_CPP} ${EMBEDDED_MODULE_CPP} ${BLOB_SPRITE_BYTES_H})

# use_embedded_assets(TARGET): compiles the generated content into TARGET.
function(use_embedded_assets target)
  set_source_files_properties(${EMBEDDED_ASSETS_CPP} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-w")
  # The DOS linker script places the module's object by its name: it stays a
  # plain object under link-time optimisation.
  set_source_files_properties(${EMBEDDED_MODULE_CPP} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-w;-fno-lto")
  target_sources(${target} PRIVATE ${EMBEDDED_ASSETS_CPP} ${EMBEDDED_MODULE_CPP})
  target_include_directories(${target} PRIVATE ${GENERATED_DIR})
  add_dependencies(${target} embedded_assets)
endfunction()
