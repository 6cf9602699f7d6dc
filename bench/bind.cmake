# Stored size of the built-in guide and of a prose corpus against the raw
# text and a most-frequent fragment table; time to bind a full book.
find_package(benchmark REQUIRED)
add_executable(store_size_bench ${CMAKE_CURRENT_SOURCE_DIR}/store_size_bench.cc)
target_link_libraries(store_size_bench PRIVATE quire_bind_lib benchmark::benchmark)
target_compile_definitions(store_size_bench PRIVATE
  QUIRE_GUIDE_MANUSCRIPT="${PROJECT_SOURCE_DIR}/book/guide.txt")
add_custom_target(bench_store COMMAND store_size_bench DEPENDS store_size_bench)
add_dependencies(bench bench_store)
