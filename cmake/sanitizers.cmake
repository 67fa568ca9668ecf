# The host targets under AddressSanitizer and UBSan, in a build directory of
# their own (docs/testing.md, "Sanitizer build"):
#   cmake --preset sanitize && cmake --build --preset sanitize -j && ctest --preset sanitize -j
# Targets with the FREESTANDING property (the DOS build's objects, dos/) never
# get the flags: they run on our own runtime, which has no sanitizer runtime.
option(SANITIZE "Build the host targets with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# The clang build of the fuzz targets (tests/fuzz), which the main build makes
# in build/fuzz: every host target instrumented for libFuzzer as well.
option(FUZZ "The libFuzzer build of tests/fuzz (clang)" OFF)
set(HOST_SANITIZER_FLAGS "")
if(FUZZ)
  list(APPEND HOST_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer)
  # Warnings are the GCC build's gate; clang's differ.
  list(REMOVE_ITEM PROJECT_WARNINGS -Werror)
endif()
if(SANITIZE)
  list(APPEND HOST_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # The instrumentation makes GCC's object-size and flow checks see
  # impossible sizes and unset members in the standard library's inlined code
  # (std::regex's states, GCC 12): still shown, not an error here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND HOST_SANITIZER_FLAGS -Wno-error=stringop-overflow -Wno-error=maybe-uninitialized)
  endif()
endif()
if(HOST_SANITIZER_FLAGS)
  set(HOST_TARGET "$<NOT:$<BOOL:$<TARGET_PROPERTY:FREESTANDING>>>")
  # C and C++ only: NASM sources in host programs take no such flags.
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:CXX,C>,${HOST_TARGET}>:${HOST_SANITIZER_FLAGS}>")
  add_link_options("$<${HOST_TARGET}:${HOST_SANITIZER_FLAGS}>")
endif()
