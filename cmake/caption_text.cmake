# cmake -DINPUT=FILE -DOUTPUT=HEADER -P caption_text.cmake
# Writes the caption (one line of letters a to z and spaces; a final line
# break is allowed) as a constexpr string: the caption's glyph boxes are looked
# up once for its fixed length.
file(READ ${INPUT} text)
string(REGEX REPLACE "\r?\n$" "" text "${text}")
if(text STREQUAL "")
  message(FATAL_ERROR "${INPUT}: the caption is empty")
endif()
string(LENGTH "${text}" length)
math(EXPR last "${length} - 1")
foreach(k RANGE ${last})
  string(SUBSTRING "${text}" ${k} 1 c)
  if(NOT c MATCHES "^[a-z ]$")
    math(EXPR position "${k} + 1")
    message(FATAL_ERROR "${INPUT}: character ${position} is not a letter a to z or a space")
  endif()
endforeach()
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp "// Generated from ${input_name} by cmake/caption_text.cmake.\n#pragma once\n\nnamespace intro {\n\n// The caption text, zero-terminated.\ninline constexpr char CAPTION_TEXT[] = \"${text}\";\n\n}  // namespace intro\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
