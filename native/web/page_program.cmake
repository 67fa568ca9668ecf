# What the page's two WebAssembly programs (wasm/: the intro and our emulated
# PC; kit/: make-intro's content making) are built with, included by each
# Emscripten project after its project(): C++20, the sources they share with
# the native build (listed in SOURCES_FILE, held to warnings as errors there,
# so quiet here), their own sources held to warnings as errors, and one way
# of linking a module the page instantiates and calls itself.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
foreach(required SOURCES_FILE PAGE_DIR ${PAGE_PROGRAM_REQUIRES})
  if(NOT ${required})
    message(FATAL_ERROR "configure with -D${required}=... (native/web/CMakeLists.txt and kit.cmake do)")
  endif()
endforeach()
include(${SOURCES_FILE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SOURCES_FILE})
set_source_files_properties(${SHARED_SOURCES} PROPERTIES COMPILE_OPTIONS "-w")

# TARGET.js and TARGET.wasm in PAGE_DIR: the shared sources and OWN_SOURCES,
# a factory EXPORT_NAME that makes the module without running main,
# EXPORTS (C functions) and RUNTIME_METHODS for the page, and LINK_OPTIONS
# of its own.
function(add_page_program target)
  cmake_parse_arguments(P "" "EXPORT_NAME" "OWN_SOURCES;EXPORTS;RUNTIME_METHODS;LINK_OPTIONS" ${ARGN})
  set_source_files_properties(${P_OWN_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Wpedantic;-Wshadow;-Werror")
  add_executable(${target} ${SHARED_SOURCES} ${P_OWN_SOURCES})
  target_include_directories(${target} PRIVATE ${SHARED_INCLUDES})
  target_compile_options(${target} PRIVATE -fexceptions)
  list(TRANSFORM P_EXPORTS REPLACE "(.+)" "'_\\1'")
  list(JOIN P_EXPORTS "," exports)
  list(TRANSFORM P_RUNTIME_METHODS REPLACE "(.+)" "'\\1'")
  list(JOIN P_RUNTIME_METHODS "," methods)
  target_link_options(${target} PRIVATE
    -fexceptions
    -sENVIRONMENT=web -sMODULARIZE -sEXPORT_NAME=${P_EXPORT_NAME}
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sINITIAL_MEMORY=64MB -sALLOW_MEMORY_GROWTH
    -sEXPORTED_RUNTIME_METHODS=[${methods}]
    -sEXPORTED_FUNCTIONS=[${exports}]
    ${P_LINK_OPTIONS})
  set_target_properties(${target} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${PAGE_DIR})
endfunction()
