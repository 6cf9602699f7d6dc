# Time to read and bind web pages and EPUB books: Debian's live manual in
# English and a generated 1 MB page.
find_package(benchmark REQUIRED)
add_executable(sources_bench ${CMAKE_CURRENT_SOURCE_DIR}/sources_bench.cc)
target_link_libraries(sources_bench PRIVATE quire_bind_lib benchmark::benchmark)
add_custom_target(bench_sources COMMAND sources_bench DEPENDS sources_bench)
add_dependencies(bench bench_sources)
