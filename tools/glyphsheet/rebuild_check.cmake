# Runs TOOL on SETTINGS into OUT and fails unless OUT equals EXPECTED.
execute_process(COMMAND ${TOOL} ${SETTINGS} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "glyphsheet failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what glyphsheet makes from ${SETTINGS}; rebuild it with the glyph_sheet_asset target")
endif()
