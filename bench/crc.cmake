# The CRC-32 of a whole payload: folded, a byte at a time, and zlib's.
find_package(benchmark REQUIRED)
add_executable(crc_bench ${CMAKE_CURRENT_LIST_DIR}/crc_bench.cc)
target_link_libraries(crc_bench PRIVATE quire_document ZLIB::ZLIB
                      benchmark::benchmark)
add_custom_target(bench_crc COMMAND crc_bench DEPENDS crc_bench)
add_dependencies(bench bench_crc)
