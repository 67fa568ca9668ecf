# cmake -DINPUT=FILE -DOUTPUT=HEADER -DNAME=IDENTIFIER -P constexpr_bytes.cmake
# Writes a header with the bytes of FILE as a constexpr array, for code that
# is shaped by the content at compile time.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n " bytes "${bytes}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp "// Generated from assets/${input_name} by cmake/constexpr_bytes.cmake.\n#pragma once\n\n#include <cstdint>\n\ninline constexpr std::uint32_t ${NAME}_SIZE = ${size};\ninline constexpr std::uint8_t ${NAME}[${size} + 1] = {\n ${bytes}\n 0};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
