# The colour quantiser built from Debian's C sources, one way for every
# build that reduces pictures (make-intro natively, the page's kit in
# WebAssembly): without OpenMP, whose threads sum in an order of their own,
# without the SSE paths, and with a stable sort of its palette
# (quantiser_sort.c), so both give the same palette and pixels.
function(add_imagequant target source_dir)
  add_library(${target} STATIC
    ${source_dir}/blur.c ${source_dir}/kmeans.c ${source_dir}/libimagequant.c ${source_dir}/mediancut.c
    ${source_dir}/mempool.c ${source_dir}/nearest.c ${source_dir}/pam.c
    ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/quantiser_sort.c)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
  target_compile_definitions(${target} PRIVATE USE_SSE=0 NDEBUG qsort=liq_stable_qsort)
  target_compile_options(${target} PRIVATE -O2 -ffp-contract=off -w)
  target_include_directories(${target} SYSTEM PUBLIC ${source_dir})
  if(NOT EMSCRIPTEN)
    target_link_libraries(${target} PUBLIC m)
  endif()
endfunction()
