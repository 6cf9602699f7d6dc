# Time per line of GetLineText over a full text store.
find_package(benchmark REQUIRED)
add_executable(decode_bench ${CMAKE_CURRENT_SOURCE_DIR}/decode_bench.cc)
target_link_libraries(decode_bench PRIVATE quire_document benchmark::benchmark)
add_custom_target(bench_decode COMMAND decode_bench DEPENDS decode_bench)
add_dependencies(bench bench_decode)
