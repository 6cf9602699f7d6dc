# The store ratio of the same text in English, French, German, Russian and
# Japanese, of the same number of characters: the book's stored bytes for
# each character, with the glyph table and (French, German) without.
add_executable(store_ratio_bench ${CMAKE_CURRENT_SOURCE_DIR}/store_ratio_bench.cc)
target_link_libraries(store_ratio_bench PRIVATE quire_bind_lib)
add_custom_target(bench_store_ratio
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/store_ratio.sh
          ${CMAKE_CURRENT_BINARY_DIR}/store_ratio $<TARGET_FILE:store_ratio_bench>
  DEPENDS store_ratio_bench)
add_dependencies(bench bench_store_ratio)
