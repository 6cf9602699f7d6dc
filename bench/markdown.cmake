# Time to read and bind Markdown: the largest file of the machine's
# documentation and a generated 100 KB document.
find_package(benchmark REQUIRED)
add_executable(markdown_bench ${CMAKE_CURRENT_SOURCE_DIR}/markdown_bench.cc)
target_link_libraries(markdown_bench PRIVATE quire_bind_lib benchmark::benchmark)
add_custom_target(bench_markdown COMMAND markdown_bench DEPENDS markdown_bench)
add_dependencies(bench bench_markdown)
